// The open states of one driver family in this process, with one listener per
// machine that pumps the states of that machine (moves the frames of its buses
// into their queues) each time the machine polls its listeners.
#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "zsim/machine.h"

namespace zsim {

// State has a member 'Machine* machine'; pump runs under the machine's lock.
template <typename State> class PumpedStates {
  public:
    using Pump = void (*)(Machine& m, State& s);
    explicit PumpedStates(Pump pump) : pump_(pump) {}
    PumpedStates(const PumpedStates&) = delete;
    PumpedStates& operator=(const PumpedStates&) = delete;

    void add(Machine& m, const std::shared_ptr<State>& s) {
        Listener* listener;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            states_.insert(s);
            auto& slot = listeners_[&m];
            if (!slot)
                slot = std::make_unique<MachineListener>(this, &m);
            listener = slot.get();
        }
        m.addListener(listener); // once per machine; adding again changes nothing
    }
    void remove(const std::shared_ptr<State>& s) {
        std::lock_guard<std::mutex> lock(mutex_);
        states_.erase(s);
    }
    std::vector<std::shared_ptr<State>> all() {
        std::lock_guard<std::mutex> lock(mutex_);
        return {states_.begin(), states_.end()};
    }

  protected:
    // Runs f on every state while the set cannot change.
    template <typename F> void forEachLocked(F&& f) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& s : states_)
            f(s);
    }

  private:
    struct MachineListener : Listener {
        MachineListener(PumpedStates* owner, Machine* machine) : owner(owner), machine(machine) {}
        void poll() override {
            Machine::Lock lock(*machine);
            for (const auto& s : owner->all()) {
                if (s->machine == machine)
                    owner->pump_(*machine, *s);
            }
        }
        PumpedStates* owner;
        Machine* machine;
    };

    Pump pump_;
    std::mutex mutex_;
    std::set<std::shared_ptr<State>> states_;
    // Never freed: the registries live until the process ends, and the
    // watchers may poll until then.
    std::map<Machine*, std::unique_ptr<MachineListener>> listeners_;
};

} // namespace zsim
