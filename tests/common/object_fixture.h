#pragma once
// The object side of the service-client tests: an object store on 127.0.0.1,
// the object service behind the three service stand-ins, and the settings
// (OSTRIVEL_COS_ENDPOINT, OSTRIVEL_COS_DEBUG_FILE) that point the libraries at
// them. Made at first use, after the ServiceWorld is up.
#include "common_fixture.h"
#include "object_service_stand_in.h"
#include "object_store_stand_in.h"

namespace testsupport {

class ObjectWorld {
 public:
  static ObjectWorld& Get();

  ObjectStoreStandIn& store() { return store_; }
  ObjectServiceStandIn& objects() { return objects_; }
  const fs::path& debugFile() const { return debugFile_; }
  // Forgets objects, uploads and credentials, removes the failure file and
  // puts the object service behind the three hosts again.
  void Reset();

 private:
  ObjectWorld();
  ObjectStoreStandIn store_;
  ObjectServiceStandIn objects_;
  fs::path debugFile_;
};

// CommonLibTest with the object world in place.
class ObjectLibTest : public CommonLibTest {
 protected:
  void SetUp() override;
  ObjectStoreStandIn& store() { return ObjectWorld::Get().store(); }
  ObjectServiceStandIn& objects() { return ObjectWorld::Get().objects(); }
};

}  // namespace testsupport
