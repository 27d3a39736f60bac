#pragma once
// Runs a piece of a test in a forked child as an ordinary user account: "nobody" when the test runs as the
// superuser (as it does in CI), who may write into any folder whatever its mode; the test's own account
// otherwise. So a read-only folder is read-only to the code under test.
#include <QString>
#include <functional>
#include <optional>

// What `work` returned in the child. Nothing when the child cannot become that user or cannot reach
// `folder` as it; `why` then says so (for QSKIP). The child shares nothing with the test after the fork:
// `work` must not rely on connections the test holds open.
std::optional<QString> RunAsOrdinaryUser(const QString& folder, const std::function<QString()>& work,
                                         QString& why);
