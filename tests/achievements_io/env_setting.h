// An environment variable set for as long as the value lives, then put back as it was.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

namespace vt_test {

class EnvSetting {
public:
    EnvSetting(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvSetting() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    EnvSetting(const EnvSetting&) = delete;
    EnvSetting& operator=(const EnvSetting&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace vt_test
