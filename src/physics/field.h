// The field wraps horizontally: a fighter's centre runs from WrapLeft to WrapRight and is
// moved across when it leaves that range; horizontal distances go the shorter way round.
#pragma once

constexpr double WrapLeft = -8;
constexpr double WrapRight = 308;
constexpr int WrapPeriod = 316;
