// The parts of the file interface that are the same on every system; the rest is in posix/ and
// win32/.
#include "engine/files/FileSystem.h"

#include <utility>

#if defined(_WIN32)
#include "engine/unicode/Utf16.h"
#endif

namespace morvantel {
namespace {

#if defined(_WIN32)
std::string NarrowPath(const std::wstring& path) { return Utf8FromWide(path); }
#else
const std::string& NarrowPath(const std::string& path) { return path; }
#endif

}  // namespace

Replacement::Replacement(Replacement&& other) noexcept
    : m_temporary(std::move(other.m_temporary)),
      m_temporaryPath(std::exchange(other.m_temporaryPath, {})),
      m_targetPath(std::move(other.m_targetPath)),
      m_targetCreated(std::exchange(other.m_targetCreated, false)),
      m_target(std::move(other.m_target)),
      m_snapshot(std::exchange(other.m_snapshot, std::nullopt)),
      m_problem(std::exchange(other.m_problem, ReplacementProblem::None)),
      m_temporarySlot(std::exchange(other.m_temporarySlot, -1)),
      m_targetSlot(std::exchange(other.m_targetSlot, -1)) {}

Replacement& Replacement::operator=(Replacement&& other) noexcept {
    if (this != &other) {
        Abandon();
        m_temporary = std::move(other.m_temporary);
        m_temporaryPath = std::exchange(other.m_temporaryPath, {});
        m_targetPath = std::move(other.m_targetPath);
        m_targetCreated = std::exchange(other.m_targetCreated, false);
        m_target = std::move(other.m_target);
        m_snapshot = std::exchange(other.m_snapshot, std::nullopt);
        m_problem = std::exchange(other.m_problem, ReplacementProblem::None);
        m_temporarySlot = std::exchange(other.m_temporarySlot, -1);
        m_targetSlot = std::exchange(other.m_targetSlot, -1);
    }
    return *this;
}

Replacement::~Replacement() { Abandon(); }

bool Replacement::TargetUntouched() {
    if (!m_snapshot) {
        return true;
    }
    // The file is looked at through its name, since a rename puts the new file in place of
    // whatever that name now leads to; for Overwrite through the open file, which is what is
    // written.
    const std::optional<FileStatus> now =
        m_target.IsOpen() ? m_target.Status() : File::StatusOfPath(NarrowPath(m_targetPath));
    if (now && Untouched(*m_snapshot, *now)) {
        return true;
    }
    m_problem = ReplacementProblem::ChangedMeanwhile;
    return false;
}

}  // namespace morvantel
