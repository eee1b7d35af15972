#pragma once
// The buses' side of the routing the nodes and the instances ask for (hierarchy/ISxBusRouting.h):
// the engine installs it at its start and removes it at its end.
namespace SX {

void SxStartBusRouting();
void SxStopBusRouting();

}  // namespace SX
