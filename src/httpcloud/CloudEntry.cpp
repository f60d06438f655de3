// The cloud module's side of services/CloudModule.h: the HTTP client behind the module's one
// entry point.
#include "httpcloud/HttpCloud.h"
#include "services/CloudModule.h"

namespace services {
namespace {

class HttpCloudModule : public CloudModule {
 public:
  RemoteCloudMaker Maker() override { return HttpCloud::Maker(); }
};

}  // namespace
}  // namespace services

extern "C" __attribute__((visibility("default"))) services::CloudModule* soulblast_cloud_module(
    const char* stamp) {
  if (!stamp || services::CloudModuleStamp() != stamp) return nullptr;
  return new services::HttpCloudModule();
}
