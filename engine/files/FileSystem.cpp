// The parts of the file interface that are the same on every system; the rest is in posix/ and
// win32/.
#include "engine/files/FileSystem.h"

#include <utility>

namespace morvantel {

Replacement::Replacement(Replacement&& other) noexcept
    : m_temporary(std::move(other.m_temporary)),
      m_temporaryPath(std::exchange(other.m_temporaryPath, {})),
      m_targetPath(std::move(other.m_targetPath)),
      m_targetCreated(std::exchange(other.m_targetCreated, false)) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        Abandon();
        m_temporary = std::move(other.m_temporary);
        m_temporaryPath = std::exchange(other.m_temporaryPath, {});
        m_targetPath = std::move(other.m_targetPath);
        m_targetCreated = std::exchange(other.m_targetCreated, false);
    }
    return *this;
}

Replacement::~Replacement() { Abandon(); }

}  // namespace morvantel
