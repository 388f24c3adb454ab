//! Runs the compiles of a build script in parallel and, when one fails,
//! tells a broken engine from a compiler that cannot build C++20.

use std::fs::{self, File};
use std::path::{Path, PathBuf};
use std::process::{exit, Child};

use crate::toolchain::Toolchain;

/// One source file and the object it compiles to.
pub struct Unit {
    pub source: PathBuf,
    pub object: PathBuf,
}

/// Compiles every unit, at most `jobs` at a time. Each compiler's output
/// (MSVC writes its diagnostics to stdout) goes to a log beside its object,
/// shown only when something failed, so that nothing a compiler prints can
/// be read by cargo as an instruction. Ends the build on failure.
pub fn compile_all(toolchain: &Toolchain, flags: &[String], units: &[Unit], jobs: usize) {
    let mut running: Vec<Child> = Vec::new();
    let mut failed = 0;
    for unit in units {
        if running.len() == jobs.max(1) {
            failed += wait_for(running.remove(0));
        }
        match spawn(toolchain, flags, unit) {
            Ok(child) => running.push(child),
            Err(e) => {
                for child in running {
                    wait_for(child);
                }
                no_compiler(
                    &toolchain.compiler.program,
                    &format!("could not be run ({e})"),
                );
            }
        }
    }
    for child in running {
        failed += wait_for(child);
    }
    if failed == 0 {
        return;
    }
    let dir = units[0].object.parent().unwrap_or(Path::new("."));
    let probe = Unit {
        source: dir.join("cxx20_probe.cpp"),
        object: dir.join("cxx20_probe.obj"),
    };
    let _ = fs::write(&probe.source, PROBE);
    let probe_failed = match spawn(toolchain, flags, &probe) {
        Ok(child) => wait_for(child) > 0,
        Err(_) => true,
    };
    if probe_failed {
        show_log(&probe);
        no_compiler(
            &toolchain.compiler.program,
            "did not compile a small C++20 file",
        );
    }
    for unit in units {
        show_log(unit);
    }
    fail(&format!(
        "the C++ sources failed to compile with `{}` ({failed} of {} compiler runs); see the compiler output above, or set CXX to another C++20 compiler",
        toolchain.compiler.program,
        units.len()
    ));
}

fn wait_for(mut child: Child) -> usize {
    usize::from(!child.wait().is_ok_and(|s| s.success()))
}

fn log_of(unit: &Unit) -> PathBuf {
    unit.object.with_extension("log")
}

fn spawn(toolchain: &Toolchain, flags: &[String], unit: &Unit) -> std::io::Result<Child> {
    let log = File::create(log_of(unit))?;
    toolchain
        .compile(flags, &unit.source, &unit.object)
        .stdout(log.try_clone()?)
        .stderr(log)
        .spawn()
}

/// The C++20 that the engine relies on and older compilers lack: a
/// constrained template and `!=` rewritten from `==`.
const PROBE: &str = r#"// Written by the build script: can this compiler build C++20?
template <typename T>
  requires requires(const T& t) { t.size(); }
constexpr int size_of(const T& t) { return static_cast<int>(t.size()); }
struct Text {
  int n;
  constexpr int size() const { return n; }
  constexpr bool operator==(const Text& other) const { return n == other.n; }
};
static_assert(size_of(Text{2}) == 2);
static_assert(Text{1} != Text{2});
int tarnvec_probe() { return 0; }
"#;

fn show_log(unit: &Unit) {
    if let Ok(text) = fs::read_to_string(log_of(unit)) {
        eprint!("{text}");
    }
}

/// Ends the build with the one message that says how to get a compiler.
pub fn no_compiler(compiler: &str, what: &str) -> ! {
    fail(&format!(
        "no C++20 compiler found: `{compiler}` {what}. tarnvec_derive compiles its engine with the host's C++ compiler; install one: \
         on Windows, the Build Tools for Visual Studio (2019 16.11 or later) with the \"Desktop development with C++\" workload, or MinGW-w64 GCC 10 or later for the GNU toolchain; \
         on macOS, the Xcode Command Line Tools (`xcode-select --install`); \
         on Linux, `g++` (GCC 10 or later) or `clang` (Clang 10 or later) from the system's packages. \
         Or set CXX to a C++20 compiler (for example CXX=clang++-14, or CXX=clang-cl on Windows); CXXFLAGS adds flags"
    ));
}

/// Ends the build with `message` and no panic backtrace: what matters is the
/// compiler output printed before it.
pub fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    exit(1);
}
