#pragma once

#include <string>

namespace platform {

// The device culture that number texts (NumberText) and time-of-day texts (TimeOfDay) follow:
// the process's LC_NUMERIC and LC_TIME locale. The window adopts the user's locale at start
// (Adopt("")); headless runs adopt a named one, by default "C", so that their output is the
// same on every machine.
class DeviceLocale {
  public:
    // Adopts the locale `name` ("" for the user's environment) for numbers and times. Returns
    // an empty text, or why not (the locale is not installed); nothing changes then.
    static std::string Adopt(const std::string& name);
    // The names now in effect for numbers and for times.
    static std::string NumericName();
    static std::string TimeName();

    // Restores the locale that was in effect when it was made, for code that adopts one for a
    // while (a headless run inside a test program).
    class Scope {
      public:
        Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

      private:
        std::string numeric_;
        std::string time_;
    };
};

}  // namespace platform
