#pragma once
// Video capture devices (V4L2).
#include <string>
#include <vector>

namespace plat::media {

struct CameraInfo {
  std::string device;  // device node, "/dev/video0"
  std::string name;    // the driver's card name (UTF-8)
};

// Capture devices under `devFolder` in the order of their node numbers. Nodes that cannot be
// opened, or that only offer metadata or output, are left out.
std::vector<CameraInfo> listCameras(const std::string& devFolder = "/dev");

}  // namespace plat::media
