/*
 * Reports what rewriting objects from their components would lose from a level or blueprint file:
 * every attribute or child element of an object's element that the freshly written node has no
 * counterpart for becomes a LevelFileLoss at that element's row. The text is parsed the way the
 * data reader parses it. Each object's element is found through an ElementPath of sibling indices,
 * which PathOf builds from a reader node. Blueprints are found instead by the "name" of a
 * GameObjectBlueprint under the root. Dropped then walks the written element and the fresh node
 * side by side, matching children by tag and name.
 */
#include "game/editor/WrittenAfresh.h"

#include <tinyxml.h>

#include <algorithm>
#include <map>

#include "engine/SuperialValue.h"

namespace QV {
namespace {

// Parsed as the data reader parses: bytes as they stand, white space condensed.
bool ParseAsTheReader(const std::string& text, TiXmlDocument& document) {
    // The condense setting is global to TinyXML, so it also stays on for any later parse in the
    // process.
    TiXmlBase::SetCondenseWhiteSpace(true);
    // The legacy encoding takes the bytes as they are, with no UTF-8 handling; a parse failure
    // shows only through Error().
    document.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    return !document.Error();
}

bool Unnamed(const SD::SuperialValue& node) {
    // Both an empty name and the reader's kUnnamed marker count as no name, so both must be
    // checked.
    return node.Name().empty() || node.Name() == SD::SuperialValue::kUnnamed;
}

bool HasAttribute(const SD::SuperialValue& node, const std::string& name) {
    for (const SD::SuperialValue* a = node.FirstAttribute(); a; a = a->Next())
        if (a->Name() == name) return true;
    return false;
}

// The child of `fresh` that stands for the element: the first of its tag and name, or for an
// element without a name the one of its tag that many unnamed ones along (the numbers of a vector).
const SD::SuperialValue* Counterpart(const TiXmlElement& element, const SD::SuperialValue& fresh,
                                     size_t unnamedBefore) {
    const char* name = element.Attribute("name");
    for (const SD::SuperialValue* child = fresh.FirstChild(); child; child = child->Next()) {
        if (child->Tag() != element.ValueStr()) continue;
        // An unnamed element is matched by counting down: with unnamedBefore 2, the first two
        // unnamed children of the tag take it to 1 and then 0, and the third matches. Children of
        // other tags, and named ones, never decrement the count.
        if (name ? child->Name() == name : Unnamed(*child) && unnamedBefore-- == 0) return child;
    }
    return nullptr;
}

std::string DroppedElement(const TiXmlElement& element, const TiXmlElement& parent) {
    // Under Components an element is a whole component, named by its tag; elsewhere a named
    // element is a field, and anything else is named by its tag and its parent's tag.
    if (parent.ValueStr() == "Components") return "the component <" + element.ValueStr() + ">";
    if (const char* name = element.Attribute("name"))
        return "the field \"" + std::string(name) + "\" of <" + parent.ValueStr() + ">";
    return "the element <" + element.ValueStr() + "> in <" + parent.ValueStr() + ">";
}

// Each attribute and element of `written` that `fresh` has no counterpart for, and so on down.
// A value the write changes is no loss: that is what the write is for.
void Dropped(const TiXmlElement& written, const SD::SuperialValue& fresh, const KindMade& made,
             const std::string& writer, std::vector<LevelFileLoss>& lost) {
    for (const TiXmlAttribute* a = written.FirstAttribute(); a; a = a->Next()) {
        const std::string& name = a->NameTStr();
        // "value" never counts, because the write exists to change values. "name" counts only when
        // the fresh node's name differs. Any other attribute is kept as long as the fresh node has
        // one of that name, whatever its value.
        if (name == "value" || (name == "name" ? fresh.Name() == a->ValueStr() : HasAttribute(fresh, name))) continue;
        lost.push_back({written.Row(), "the attribute " + name + "=\"" + a->ValueStr() + "\" of <" +
                                           written.ValueStr() + ">, which " + writer + " does not keep"});
    }
    // Counted per tag, so the second unnamed <float> pairs with fresh's second unnamed float even
    // if unnamed <int> elements come between them.
    std::map<std::string, size_t> unnamed;  // by tag, how many unnamed elements came before
    for (const TiXmlElement* child = written.FirstChildElement(); child; child = child->NextSiblingElement()) {
        const SD::SuperialValue* counterpart =
            Counterpart(*child, fresh, child->Attribute("name") ? 0 : unnamed[child->ValueStr()]++);
        if (counterpart)
            Dropped(*child, *counterpart, made, writer, lost);
        else if (written.ValueStr() != "Components" || !made(child->ValueStr()))
            lost.push_back({child->Row(), DroppedElement(*child, written) + ", which " + writer + " does not keep"});
    }
}

const TiXmlElement* ElementAt(const TiXmlDocument& document, const ElementPath& path) {
    // An empty path reaches nothing.
    const TiXmlElement* element = path.empty() ? nullptr : document.FirstChildElement();
    for (size_t depth = 0; element && depth < path.size(); ++depth) {
        // Index 0 counts among the document's top-level elements, and each later index counts
        // among the previous element's child elements. For example, {0, 2} is the third child
        // element of the first top-level element; running past the last sibling gives null.
        if (depth > 0) element = element->FirstChildElement();
        for (size_t i = 0; element && i < path[depth]; ++i) element = element->NextSiblingElement();
    }
    return element;
}

std::string WithForwardSlashes(std::string name) {
    // Blueprint names compare equal whether they are written with backslashes or forward slashes.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

}  // namespace

ElementPath PathOf(const SD::SuperialValue& node) {
    ElementPath path;
    for (const SD::SuperialValue* at = &node; at; at = at->Parent()) {
        size_t index = 0;
        // Each level's index is the number of siblings before it, counted over every node, which
        // matches element indices because the reader makes one node per element.
        for (const SD::SuperialValue* before = at->Previous(); before; before = before->Previous()) ++index;
        // Inserting at the front puts the outermost level first, the order in which ElementAt
        // descends.
        path.insert(path.begin(), index);
    }
    return path;
}

std::vector<LevelFileLoss> WhatWritingAfreshWouldDrop(const std::string& text,
                                                      const std::vector<WrittenAfresh>& objects, const KindMade& made,
                                                      const std::string& writer) {
    TiXmlDocument document;
    // No objects, or text that does not parse, yields an empty list rather than an error.
    if (objects.empty() || !ParseAsTheReader(text, document)) return {};
    std::vector<LevelFileLoss> lost;
    for (const WrittenAfresh& object : objects) {
        const TiXmlElement* written = ElementAt(document, object.path);
        // An object whose path reaches no element, or which has no fresh node, is passed over.
        if (written && object.fresh) Dropped(*written, *object.fresh, made, writer, lost);
    }
    // The collected losses go through InFileOrder, with an empty second argument, to reach the
    // file's order.
    return InFileOrder(std::move(lost), {});
}

std::vector<LevelFileLoss> WhatRewritingBlueprintsWouldDrop(const std::string& text,
                                                            const std::vector<const SD::SuperialValue*>& blueprints,
                                                            const KindMade& made, const std::string& writer) {
    TiXmlDocument document;
    // The root element is needed too, since blueprints are looked up only among its children.
    if (blueprints.empty() || !ParseAsTheReader(text, document) || !document.RootElement()) return {};
    std::vector<LevelFileLoss> lost;
    for (const SD::SuperialValue* fresh : blueprints) {
        const std::string name = WithForwardSlashes(fresh->Name());
        for (const TiXmlElement* written = document.RootElement()->FirstChildElement("GameObjectBlueprint"); written;
             written = written->NextSiblingElement("GameObjectBlueprint")) {
            const char* own = written->Attribute("name");
            // Elements without a name attribute cannot match and are skipped.
            if (!own || WithForwardSlashes(own) != name) continue;
            Dropped(*written, *fresh, made, writer, lost);
            // Only the first element of the name is compared; later ones with the same name are
            // not checked.
            break;
        }
    }
    return InFileOrder(std::move(lost), {});
}

}  // namespace QV
