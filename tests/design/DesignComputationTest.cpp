#include <gtest/gtest.h>
#include <cstdio>
#include "design/DesignComputation.h"
#include "design/DesignInputs.h"
#include "ui/NumberText.h"
#include "ui/ResultText.h"
using namespace farrowick;
TEST(Smoke, Defaults) {
  FilterDesign fd; LoadDefaultDesign(fd); ComputeDesign(fd);
  std::printf("%.20Lg %.20Lg %.20Lg %.20Lg %.20Lg\n", fd.EndClearance, fd.Spacing12, fd.TapAngle, fd.TapHeight, fd.BoxWidth);
  for (auto f : kPublishOrder) std::printf("%s: %s\n", std::string(FieldName(f)).c_str(), ResultText(fd, f, '.').c_str());
}
