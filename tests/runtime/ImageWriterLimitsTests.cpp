#include "mkimage/ImageWriter.h"
#include "mkimage/ZudezuzProject.h"

#include <gtest/gtest.h>

#include "mkimage/LayoutError.h"

namespace {

// The data section has one form data block and one class area for each of
// the program's two forms; a third form is refused before anything is laid
// out, instead of being written with areas that do not exist.
TEST(ImageWriterLimits, AFormMoreThanTheDataSectionLaysOutIsRefused)
{
    mkimage::ProjectContents project;
    project.forms.resize(2);
    EXPECT_TRUE(mkimage::checkDataSectionFits(project));
    project.forms.resize(3);
    try {
        (void)mkimage::writeProgramImage(project, {});
        FAIL() << "a third form was laid out";
    } catch (const mkimage::LayoutError& error) {
        EXPECT_STREQ(error.what(),
            "project: the project has 3 forms; the data section has a form data block and a class area for 2");
    }
}

} // namespace
