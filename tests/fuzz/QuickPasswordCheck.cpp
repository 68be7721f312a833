// The password check of the run that goes past the loader: a plain
// comparison with a text of its own. The program's check runs a slow key
// derivation, which would make a fuzz run hundreds of times slower; the
// handlers around the check are what this run tests.
#include "fuzz/QuickPasswordCheck.h"
#include "zudezuz/PasswordCheck.h"

namespace zudezuz {

bool isExpectedPassword(std::u16string_view typed)
{
    return typed == fuzzing::quickPassword;
}

} // namespace zudezuz
