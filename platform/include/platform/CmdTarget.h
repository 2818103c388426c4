// Command routing: a window or the application answers a command id, or says it has no handler.
#pragma once

namespace morvantel::platform {

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler for the command id and returns true, or returns false when this target
    // has none, so that the caller can pass the command on.
    virtual bool OnCmdMsg(int /*id*/) { return false; }

protected:
    // One row of a command map: the command id and the member that handles it.
    template <class Target>
    struct CommandMapEntry {
        int id;
        void (Target::*handler)();
    };

    template <class Target, class Map>
    static bool DispatchCommand(Target* target, const Map& map, int id) {
        for (const auto& entry : map) {
            if (entry.id == id) {
                (target->*entry.handler)();
                return true;
            }
        }
        return false;
    }
};

}  // namespace morvantel::platform
