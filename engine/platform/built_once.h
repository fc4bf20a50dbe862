// SPDX-License-Identifier: Apache-2.0
// Tables built on first use and kept for the program's life, whichever thread asks first: the
// one owner of the code page tables, the fused tables and the tables made from them.
#pragma once

#include <map>
#include <memory>
#include <mutex>

namespace morvane {

template <class Key, class Value> class BuiltOnce {
  public:
    // The value of key, made by build() (a std::unique_ptr<Value>) the first time it is asked
    // for; the same object every time after.
    template <class Build> const Value& Get(const Key& key, Build build) {
        const std::lock_guard lock(mutex_);
        auto found = values_.find(key);
        if (found == values_.end())
            found = values_.emplace(key, build()).first;
        return *found->second;
    }

  private:
    std::mutex mutex_;
    std::map<Key, std::unique_ptr<Value>> values_;
};

} // namespace morvane
