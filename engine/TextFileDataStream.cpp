/*
 * Serves the IDataStream calls over one C stream, which openFile points either at a file read
 * whole into text_ or at a memory stream that collects what is written. Every get and write first
 * passes through BeginRead or BeginWrite, which track direction_, so reads and writes may be mixed
 * on one open file. Values are written each followed by one space, and words are read back split
 * at white space. Written bytes reach the disk only in close, which the destructor also runs.
 */
#include "engine/TextFileDataStream.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/FileUtil.h"
#include "core/Logger.h"
#include "core/NeededData.h"
#include "platform/os/Files.h"
#include "platform/os/ReplacingWrite.h"

namespace Data {

TextFileDataStream::~TextFileDataStream() { close(); }

bool TextFileDataStream::close() {
    if (!file_) return true;
    bool ok = true;
    if (writing_) {
        // The text is complete once its stream is closed; then it replaces the file in one write.
        ok = std::ferror(file_) == 0;
        // For an open_memstream stream, fclose is what sets written_ and writtenSize_ to the final
        // buffer and length, so the replacement must come after it.
        ok = std::fclose(file_) == 0 && ok;
        const unsigned long otherNames = SD::OtherNamesOf(path_);
        std::string unflushed;
        // An empty reason means success; when the stream could not be closed whole,
        // ReplaceFileWith is not called and the file on disk is left as it was.
        const std::string why = ok ? platform::ReplaceFileWith(path_, nullptr, 0, written_, writtenSize_, &unflushed)
                                   : "it could not be held whole";
        if (!unflushed.empty())
            SD_WARNING(Debug::kLogData, "The file \"%s\" is complete and replaced, but %s.", path_.c_str(),
                       platform::FolderNotFlushed(unflushed).c_str());
        if (why.empty()) SD::TellOtherNamesKept(path_, otherNames);
        if (!why.empty()) {
            ok = false;
            SD_WARNING(Debug::kLogData, "Failed to complete the file \"%s\" (%s); the previous file was kept.",
                       path_.c_str(), why.c_str());
        }
        // Once the stream is closed, the memory stream's buffer is the caller's to free, so it is
        // freed whether the replacement succeeded or failed.
        std::free(written_);
        written_ = nullptr;
        writtenSize_ = 0;
        writing_ = false;
    } else {
        std::fclose(file_);
    }
    file_ = nullptr;
    path_.clear();
    text_.clear();
    direction_ = Direction::None;
    return ok;
}

bool TextFileDataStream::openFile(const char* path, const char* mode) {
    // Only the exact strings "rt" and "wt" pass; "r", "w+" or a null mode are refused before any
    // open file is closed.
    if (!path || !mode || (std::strcmp(mode, "rt") != 0 && std::strcmp(mode, "wt") != 0)) {
        SD_WARNING(Debug::kLogData, "Invalid mode for opening a read/write file.");
        return false;
    }
    if (file_) {
        SD_WARNING_IN_WINDOW(Debug::kLogNotice,
                             "Opening a file when one was already open.  Closing the previous file, \"%s\" in favor of "
                             "the new one, \"%s\".",
                             path_.c_str(), path);
        close();
    }
    // path_ holds the native form for the platform calls, while the warnings and ReadFileOfAtMost
    // use the path as given.
    path_ = platform::NativePath(path);
    std::string why;
    if (mode[0] == 'w') {
        // Held in memory until closed, so that the file is written whole or not at all; a file
        // that cannot be written is refused here already.
        const std::string refusal = platform::WhyNotReplaceable(path_);
        // Nothing touches the disk while writing. If open_memstream fails without a refusal, why
        // stays empty and the warning below gives no reason.
        if (refusal.empty()) file_ = open_memstream(&written_, &writtenSize_);
        if (!refusal.empty()) why = "cannot be written (" + refusal + ")";
        writing_ = file_ != nullptr;
    } else {
        // Read whole through one opening, and no further than any text file of data can need.
        bool larger = false;
        // A file over kLargestTextFile (1u << 20, which is 1048576 bytes) sets larger and is
        // refused with its own warning rather than read in part.
        why = SD::ReadFileOfAtMost(path, kLargestTextFile, text_, &larger);
        if (larger) {
            SD_WARNING(Debug::kLogData, "File \"%s\" %s: it is no text data and is not read.", path, why.c_str());
            path_.clear();
            return false;
        }
        // The stream reads text_ in place, so text_ must stay unchanged until close has closed
        // file_.
        if (why.empty()) file_ = platform::OpenBytesAsFile(text_.data(), text_.size());
    }
    if (!file_) {
        const std::string said = why.empty() ? std::string() : ": it " + why;
        SD_WARNING(Debug::kLogData, "Failed to open file \"%s\"%s.", path, said.c_str());
        path_.clear();
        text_.clear();
        return false;
    }
    direction_ = Direction::None;
    return true;
}

bool TextFileDataStream::BeginRead() {
    if (!file_) return false;
    if (direction_ == Direction::Write) std::fseek(file_, 0, SEEK_CUR);
    direction_ = Direction::Read;
    return true;
}

bool TextFileDataStream::BeginWrite() {
    if (!file_) return false;
    if (direction_ == Direction::Read) std::fseek(file_, 0, SEEK_CUR);
    direction_ = Direction::Write;
    return true;
}

template <class T>
bool TextFileDataStream::Scan(const char* format, T& value) {
    // fscanf returns the number of conversions made, so only 1 means success; at the end of the
    // file it returns EOF and leaves the value unchanged.
    return BeginRead() && std::fscanf(file_, format, &value) == 1;
}

template <class T>
bool TextFileDataStream::Print(const char* format, T value) {
    return BeginWrite() && std::fprintf(file_, format, value) > 0;
}

bool TextFileDataStream::get(char* buffer, unsigned size) {
    if (!buffer || size == 0 || !BeginRead()) return false;
    int c;
    while ((c = std::getc(file_)) != EOF && std::isspace(c)) {
    }
    unsigned length = 0;
    for (; c != EOF && !std::isspace(c); c = std::getc(file_)) {
        // Characters past size - 1 are counted but not stored, so an overlong word is still
        // consumed whole: with size 4 and the word "hello", the buffer holds "hel" while length
        // reaches 5.
        if (length < size - 1) buffer[length] = static_cast<char>(c);
        ++length;
    }
    buffer[length < size - 1 ? length : size - 1] = '\0';
    while (c != EOF && std::isspace(c)) c = std::getc(file_);
    // The white space after the word is consumed, so after the last word the stream reaches its
    // end and isGood turns false; the next word's first character is pushed back.
    if (c != EOF) std::ungetc(c, file_);
    if (length == 0) return false;
    // In the example, length 5 exceeds 3, so the call fails even though the caller's buffer holds
    // the truncated "hel".
    if (length > size - 1) {
        SD_WARNING(Debug::kLogSevere,
                   "BUFFER OVERWRITE!!  A string was written to a buffer which was too small to contain it.\nSource "
                   "file: \"%s\"\nBuffer size: %d\nAmount read: %d",
                   path_.c_str(), static_cast<int>(size), static_cast<int>(length));
        return false;
    }
    return true;
}

bool TextFileDataStream::get(std::string& value) {
    char buffer[kWordBufferSize] = {};
    const bool ok = get(buffer, kWordBufferSize);
    value = buffer;
    return ok;
}

bool TextFileDataStream::get(double& value) { return Scan("%lf", value); }
bool TextFileDataStream::get(float& value) { return Scan("%f", value); }
bool TextFileDataStream::get(unsigned long& value) { return Scan("%lu", value); }
bool TextFileDataStream::get(long& value) { return Scan("%ld", value); }
bool TextFileDataStream::get(unsigned int& value) { return Scan("%u", value); }
bool TextFileDataStream::get(int& value) { return Scan("%d", value); }
bool TextFileDataStream::get(unsigned short& value) { return Scan("%hu", value); }
bool TextFileDataStream::get(short& value) { return Scan("%hd", value); }
// %c does not skip white space, so these two return the very next character, including a
// separating space.
bool TextFileDataStream::get(unsigned char& value) { return Scan("%c", value); }
bool TextFileDataStream::get(char& value) { return Scan("%c", value); }

bool TextFileDataStream::get(bool& value) {
    int number = 0;
    // Any nonzero integer reads as true, the counterpart of write(bool) writing 1 or 0; when the
    // read fails, value is set to false.
    const bool ok = Scan("%d", number);
    value = ok && number != 0;
    return ok;
}

bool TextFileDataStream::get(void* data, unsigned size) {
    if (!data || !BeginRead()) return false;
    const size_t got = std::fread(data, 1, size, file_);
    if (got < size) {
        SD_WARNING(
            Debug::kLogData,
            "Unable to read desired quantity of data from file.  This could be due to an error reading from the file, "
            "or from the End-Of-File being encountered.  Amount requested was %d bytes, amount read in was %d bytes.",
            static_cast<int>(size), static_cast<int>(got));
        return false;
    }
    return true;
}

bool TextFileDataStream::WriteText(const char* text, size_t length, unsigned desired) {
    if (!BeginWrite()) return false;
    // Every word is followed by one separating space, and that space is counted, so success needs
    // desired + 1 characters.
    size_t written = std::fwrite(text, 1, length, file_);
    if (std::fputc(' ', file_) != EOF) ++written;
    if (written < static_cast<size_t>(desired) + 1) {
        SD_WARNING(Debug::kLogData,
                   "Fewer characters were written to the file than was specified to be written.  Number written: %d.  "
                   "Number desired: %d.",
                   static_cast<int>(written > 0 ? written - 1 : 0), static_cast<int>(desired));
        return false;
    }
    return true;
}

bool TextFileDataStream::write(const std::string& value) {
    // strlen stops at the first NUL, so a string with an embedded NUL falls short and fails:
    // "ab\0c" writes 3 characters of the 5 expected.
    const size_t length = std::strlen(value.c_str());
    return WriteText(value.c_str(), length, static_cast<unsigned>(value.size()));
}

bool TextFileDataStream::write(const char* text, unsigned length) {
    if (!text) text = "";
    // strnlen scans no further than length; a null text is written as empty, which succeeds only
    // when length is 0.
    return WriteText(text, strnlen(text, length), length);
}

bool TextFileDataStream::write(double value) { return Print("%lf ", value); }
bool TextFileDataStream::write(float value) { return Print("%f ", static_cast<double>(value)); }
bool TextFileDataStream::write(unsigned long value) { return Print("%lu ", value); }
bool TextFileDataStream::write(long value) { return Print("%ld ", value); }
bool TextFileDataStream::write(unsigned int value) { return Print("%u ", value); }
bool TextFileDataStream::write(int value) { return Print("%d ", value); }
bool TextFileDataStream::write(unsigned short value) { return Print("%hu ", value); }
bool TextFileDataStream::write(short value) { return Print("%hd ", value); }
bool TextFileDataStream::write(unsigned char value) { return Print("%c ", value); }
bool TextFileDataStream::write(char value) { return Print("%c ", value); }
bool TextFileDataStream::write(bool value) { return Print("%d ", value ? 1 : 0); }

bool TextFileDataStream::write(const void* data, unsigned size) {
    if (!data || !BeginWrite()) return false;
    const size_t written = std::fwrite(data, 1, size, file_);
    if (written < size) {
        SD_WARNING(Debug::kLogData,
                   "Less data than specified was written to the file.  Amount written: %d.  Amount specified: %d.",
                   static_cast<int>(written), static_cast<int>(size));
        return false;
    }
    return true;
}

bool TextFileDataStream::writeNewline() {
    if (!BeginWrite()) return false;
    if (std::fputc('\n', file_) == EOF) {
        SD_WARNING(Debug::kLogData, "Failed to write a newline to the file.");
        return false;
    }
    return true;
}

bool TextFileDataStream::isGood() { return file_ && !std::feof(file_) && !std::ferror(file_); }

}  // namespace Data
