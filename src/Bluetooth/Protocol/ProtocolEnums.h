#pragma once

#include <cstdint>

namespace Zove::Bluetooth::Protocol {

// One byte each on the wire; a read keeps the byte even when no member has that value.
enum class WorkMode : uint8_t { Standby = 0, Scan = 1, Eliminate = 2 };
enum class ScheduleTaskMode : uint8_t { Standby = 0, Scan = 1, Sterilize = 2 };
enum class RGBEffectMode : uint8_t { Blinking = 0, Solid = 1, Warning = 2 };
enum class SoundEffectType : uint8_t { Arc = 0, Hardlight = 1, Ion = 2, Plasma = 3, Quantum = 4, Sonic = 5 };
enum class FillLightType : uint8_t { Infrared = 0, White = 1 };
enum class LightIntensity : uint8_t { Low = 0, Medium = 1, High = 2 };
enum class SensitivityLevel : uint8_t { Low = 0, Medium = 1, High = 2 };

} // namespace Zove::Bluetooth::Protocol
