/* A setting the player may have chosen: `set` says a valid value was read from
 * settings.toml or stored by a settings page; until then `value` holds the initial one. */
#ifndef VANTORQUE_SETTINGS_CHOSEN_H
#define VANTORQUE_SETTINGS_CHOSEN_H

template <class T>
struct Chosen {
    bool set = false;
    T value{};

    void choose(const T& v) {
        value = v;
        set = true;
    }
    bool operator==(const Chosen&) const = default;
};

#endif
