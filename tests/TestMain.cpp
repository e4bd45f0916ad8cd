#include "Audio/VST/LibraryComposition.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    // The tests start the library, and fill class registries, as the plug-in does.
    tarn::composeLibrary();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
