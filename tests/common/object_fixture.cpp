/*
 * Creates one shared object world on first use and points the libraries at it through two
 * environment settings: the store's endpoint and a debug file path. Each test then resets the
 * store and the object service, deletes the debug file and attaches the object service to all
 * three hosts again.
 */
#include "object_fixture.h"

#include <cstdlib>

namespace testsupport {

ObjectWorld& ObjectWorld::Get() {
  static ObjectWorld world;
  return world;
}

ObjectWorld::ObjectWorld()
    : store_(&ServiceWorld::Get().ca()),
      objects_(store_),
      debugFile_(ServiceWorld::Get().dir() / "cos-debug.txt") {
  // The final argument 1 overwrites any value already in the environment, so every run points at
  // this process's store.
  setenv("OSTRIVEL_COS_ENDPOINT", store_.Endpoint().c_str(), 1);
  setenv("OSTRIVEL_COS_DEBUG_FILE", debugFile_.c_str(), 1);
}

void ObjectWorld::Reset() {
  store_.Reset();
  objects_.Reset();
  fs::remove(debugFile_);
  for (Host h : {Host::Production, Host::Beta, Host::Test})
    objects_.AttachTo(ServiceWorld::Get().service(h));
}

void ObjectLibTest::SetUp() {
  ObjectWorld::Get();  // its settings exist before the library loads
  CommonLibTest::SetUp();
  ObjectWorld::Get().Reset();
}

}  // namespace testsupport
