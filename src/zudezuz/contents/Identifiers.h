#pragma once

#include "frt/base/Guid.h"

// The project's own identifiers: fixed, distinct values, each the same
// wherever it occurs (stream headers, forms table, object records, and the
// password check's report of a failed show).
namespace zudezuz::ids {

inline const frt::Guid registration = *frt::Guid::parse("{6DC32FB5-54DB-48AA-88E5-15BF02651E52}");
inline const frt::Guid project = *frt::Guid::parse("{4161FC9E-DFC1-420A-BD05-ECE4DFAB2623}");

inline const frt::Guid form1Type = *frt::Guid::parse("{BABFBB6B-ADE2-4D42-8EE8-049FB178EA3F}");
inline const frt::Guid form1Interface = *frt::Guid::parse("{A8F38686-9FCC-4E1C-B85D-1AB6D534E3E7}");
inline const frt::Guid form1Object = *frt::Guid::parse("{9228A2AC-18E6-425E-9E66-6B3C3B020C5F}");
inline const frt::Guid form1SecondObject = *frt::Guid::parse("{E409B356-FE4E-4100-90FB-7D95F620FBA6}");

inline const frt::Guid form2Type = *frt::Guid::parse("{13E5E0D2-BB2A-4C75-B8F6-45D01264967B}");
inline const frt::Guid form2Interface = *frt::Guid::parse("{CD27EE73-15E4-4453-A849-BF322BE5C942}");
inline const frt::Guid form2Object = *frt::Guid::parse("{7427ABB2-41E8-405F-B21C-89EFD2B0FD2D}");
inline const frt::Guid form2SecondObject = *frt::Guid::parse("{9762D7A1-A691-456B-848E-CB53E56A2CFB}");

} // namespace zudezuz::ids
