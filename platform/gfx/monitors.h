#pragma once
// How many monitors the desktop has, as the program last counted them (its screens), for engine
// threads that must not ask the windowing system themselves. 1 until the program reports.
namespace plat {

int monitorCount();
void setMonitorCount(int count);

}  // namespace plat
