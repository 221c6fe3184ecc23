// SPDX-FileCopyrightText: 2026 the pexa developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Which file a path names, for outputs that must not land on a file the
// program reads or writes otherwise: links are followed as opening the path
// would follow them, a dangling link included.
#pragma once

#include <string>

// The working directory ("." when it cannot be read).
std::string CurrentDir();

// The absolute path that opening `path` reaches, or would create: every
// symbolic link followed (a dangling one to the path it names), "." and ".."
// taken out. A relative path is taken from the working directory.
std::string ResolvePath(const std::string& path);

// Whether two paths name one file: the same device and inode where both
// exist, else the same resolved path.
bool SameFile(const std::string& a, const std::string& b);
