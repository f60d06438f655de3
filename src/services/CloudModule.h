#pragma once
// What the program asks of its cloud module: the client of our own server (settings
// cloud.backend = "http", httpcloud/) with cpp-httplib, OpenSSL's libssl, brotli and zlib is a
// shared object the program opens only when the settings choose that backend, so a run on the
// local services loads none of those libraries. The module takes the services' code from the
// program itself (the program exports its symbols), so both sides must come from the same build:
// the program hands its build's stamp to the module's one entry point, which refuses any other.
#include <string>

#include "platform/cloud.h"
#include "platform/engine.h"
#include "services/LocalServices.h"
#include "services/ServerCloud.h"

#ifndef SB_VERSION
#define SB_VERSION "(unversioned build)"
#endif

namespace services {

class CloudModule {
 public:
  virtual ~CloudModule() = default;
  // Makes the server's clients for LocalServicesOptions::remoteCloud. They may be made and used
  // as long as the module is loaded (it stays loaded until the process ends).
  virtual RemoteCloudMaker Maker() = 0;
};

// The module's file name (installed beside the window module; a build tree keeps it beside the
// program), and the one entry point it exports (extern "C"): given the program's
// CloudModuleStamp(), a new module object (the caller owns it), or nullptr when the stamp is not
// the module's own.
inline constexpr char kCloudModuleFile[] = "soulblast-http.so";
inline constexpr char kCloudModuleEntry[] = "soulblast_cloud_module";
using CloudModuleEntry = CloudModule* (*)(const char* stamp);

// What both sides of the boundary must agree on: the version and the layout of what crosses.
inline std::string CloudModuleStamp() {
  return std::string("soulblast " SB_VERSION " cloud 1 ") +
         std::to_string(sizeof(eng::CloudCredentials)) + " " +
         std::to_string(sizeof(RemoteCloudHooks)) + " " + std::to_string(sizeof(ServerCloud)) +
         " " + std::to_string(sizeof(eng::Log));
}

}  // namespace services
