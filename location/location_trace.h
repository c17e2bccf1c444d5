// The install location's debug trace lines, composed without printf so the same text comes out
// natively and on Windows. Each line is cut to what a 256-character message buffer holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ph {

// The message buffer of one line, including the terminating null.
inline constexpr std::size_t kTraceLineCapacity = 256;

namespace trace_lead {
inline constexpr wchar_t kRegOpenFailed[] = L"[DEBUG] RegOpenKeyEx 失败，错误码: ";
inline constexpr wchar_t kRegQueryFailed[] = L"[DEBUG] RegQueryValueEx 失败，错误码: ";
inline constexpr wchar_t kRegRead[] = L"[DEBUG] 从注册表读取到 InstallDir: ";
inline constexpr wchar_t kRegistryUnsafe[] = L"[DEBUG] 注册表路径可被非管理员更改，不予采用: ";
inline constexpr wchar_t kUserPath[] = L"[DEBUG] 用户输入路径: ";
inline constexpr wchar_t kNotAbsolute[] = L"[DEBUG] 用户输入的路径不是绝对路径: ";
inline constexpr wchar_t kUseDefault[] = L"[DEBUG] 使用默认路径: ";
inline constexpr wchar_t kUseRegistry[] = L"[DEBUG] 使用注册表路径: ";
inline constexpr wchar_t kCompleted[] = L"[DEBUG] 用户路径补充后: ";
inline constexpr wchar_t kTryCreate[] = L"[DEBUG] 尝试创建目录: ";
inline constexpr wchar_t kCreated[] = L"[DEBUG] 目录创建成功: ";
inline constexpr wchar_t kCreateFailed[] = L"[DEBUG] 创建目录失败: ";
inline constexpr wchar_t kNoRegistryUseDefault[] = L"[DEBUG] 无注册表路径，使用默认路径: ";
inline constexpr wchar_t kFallBackToRegistry[] = L"[DEBUG] 回退到注册表路径: ";
inline constexpr wchar_t kRegistryCreateFailed[] = L"[DEBUG] 注册表路径创建失败: ";
inline constexpr wchar_t kFallBackToDefault[] = L"[DEBUG] 回退到默认路径: ";
}  // namespace trace_lead

// A line longer than the buffer keeps its first characters and still ends in a line feed, so
// lines never run together (the same cut as ph::FormatTraceLine).
std::wstring FitTraceLine(std::wstring line);

// "<lead><path>\n"
std::wstring TraceLine(const wchar_t* lead, const std::wstring& path);
// "<lead><code>\n"; the code as a signed decimal, as %d shows it.
std::wstring TraceLine(const wchar_t* lead, std::int32_t code);
// "<lead><path>, 错误码: <code>\n"
std::wstring TraceLine(const wchar_t* lead, const std::wstring& path, std::int32_t code);

}  // namespace ph
