//! Compiles the C++ expansion engine under `src/` into a static library and
//! links it into the proc-macro. Uses only the standard library: the
//! compiler comes from `CXX` (default `c++`), the archiver from `AR`
//! (default `ar`).
//!
//! The sources are compiled in `NUM_JOBS` batches (one generated file per
//! batch that includes its members), which parses the standard headers once
//! per batch; `TARNVEC_UNITY=0` compiles every file on its own instead.

use std::env;
use std::ffi::OsString;
use std::fs;
use std::io::Write;
use std::path::{Path, PathBuf};
use std::process::{Command, Output};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::SystemTime;

const LIBRARY: &str = "tarnvec_engine";

fn main() {
    println!("cargo:rerun-if-changed=build.rs");
    for var in [
        "CXX",
        "CXXFLAGS",
        "AR",
        "CXXSTDLIB",
        "TARNVEC_CXX_DEBUG",
        "TARNVEC_UNITY",
    ] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let manifest_dir =
        PathBuf::from(env_var("CARGO_MANIFEST_DIR").expect("CARGO_MANIFEST_DIR is set by cargo"));
    let out_dir = PathBuf::from(env_var("OUT_DIR").expect("OUT_DIR is set by cargo"));
    let src_dir = manifest_dir.join("src");

    let tree = SourceTree::scan(&src_dir);
    for path in tree.sources.iter().chain(&tree.headers) {
        println!("cargo:rerun-if-changed={}", path.display());
    }
    // Directories too, so that adding a source file reruns this script. A
    // rerun after a Rust-only edit is cheap: up-to-date objects are reused.
    for dir in &tree.dirs {
        println!("cargo:rerun-if-changed={}", dir.display());
    }

    // `CXX` may name a wrapper and the compiler (`ccache g++`): the first word
    // is run, the others lead its arguments.
    let cxx = env_var("CXX")
        .filter(|c| !c.trim().is_empty())
        .unwrap_or_else(|| "c++".into());
    let mut words = cxx.split_whitespace().map(String::from);
    let compiler = words.next().expect("CXX holds a word");
    let mut flags: Vec<String> = words.collect();
    flags.extend(["-std=c++20".into(), "-fPIC".into()]);
    flags.push(optimisation_flag());
    if env_var("DEBUG").as_deref() == Some("true")
        && env_var("TARNVEC_CXX_DEBUG").as_deref() == Some("1")
    {
        flags.push("-g".into());
    }
    if let Some(extra) = env_var("CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(String::from));
    }
    flags.push("-I".into());
    flags.push(src_dir.display().to_string());

    let objects = compile_all(&compiler, &flags, &tree, &src_dir, &out_dir);
    archive(&objects, &out_dir);

    println!("cargo:rustc-link-search=native={}", out_dir.display());
    println!("cargo:rustc-link-lib=static={LIBRARY}");
    let stdlib = env_var("CXXSTDLIB").unwrap_or_else(|| {
        let os = env_var("CARGO_CFG_TARGET_OS").unwrap_or_default();
        if matches!(os.as_str(), "macos" | "ios" | "freebsd" | "openbsd") {
            "c++"
        } else {
            "stdc++"
        }
        .into()
    });
    if !stdlib.is_empty() {
        println!("cargo:rustc-link-lib={stdlib}");
    }
}

fn env_var(name: &str) -> Option<String> {
    env::var_os(name).map(|value: OsString| value.to_string_lossy().into_owned())
}

/// Cargo's optimisation level for this crate. Proc-macros build at level 0
/// unless the user's profile says otherwise, so that is respected.
fn optimisation_flag() -> String {
    match env_var("OPT_LEVEL").as_deref() {
        Some("1") => "-O1",
        Some("2") => "-O2",
        Some("3") => "-O3",
        Some("s") => "-Os",
        Some("z") => "-Oz",
        _ => "-O0",
    }
    .into()
}

/// The engine's sources and headers, sorted so that builds are deterministic.
struct SourceTree {
    sources: Vec<PathBuf>,
    headers: Vec<PathBuf>,
    dirs: Vec<PathBuf>,
}

impl SourceTree {
    fn scan(root: &Path) -> SourceTree {
        let mut tree = SourceTree {
            sources: Vec::new(),
            headers: Vec::new(),
            dirs: Vec::new(),
        };
        let mut pending = vec![root.to_path_buf()];
        while let Some(dir) = pending.pop() {
            let entries =
                fs::read_dir(&dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
            for entry in entries {
                let path = entry
                    .unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()))
                    .path();
                if path.is_dir() {
                    pending.push(path);
                } else {
                    match path.extension().and_then(|e| e.to_str()) {
                        Some("cpp") => tree.sources.push(path),
                        Some("h") => tree.headers.push(path),
                        _ => {}
                    }
                }
            }
            tree.dirs.push(dir);
        }
        tree.sources.sort();
        tree.headers.sort();
        tree.dirs.sort();
        if tree.sources.is_empty() {
            panic!("no C++ sources found under {}", root.display());
        }
        tree
    }

    fn newest_header(&self) -> Option<SystemTime> {
        self.headers.iter().filter_map(|h| modified(h)).max()
    }
}

fn modified(path: &Path) -> Option<SystemTime> {
    fs::metadata(path).and_then(|m| m.modified()).ok()
}

/// One compiler run: `source` (an engine file, or a generated file that
/// includes several) into `object`.
struct Unit {
    source: PathBuf,
    members: Vec<PathBuf>,
    object: PathBuf,
}

/// The object file of an engine source: its path below `src/` with `/`
/// turned into `_`, so equal file names in different directories differ.
fn single_unit(source: &Path, src_dir: &Path, out_dir: &Path) -> Unit {
    let relative = source.strip_prefix(src_dir).unwrap_or(source);
    let name = relative.to_string_lossy().replace(['/', '\\'], "_");
    Unit {
        source: source.to_path_buf(),
        members: vec![source.to_path_buf()],
        object: out_dir.join("engine").join(format!("{name}.o")),
    }
}

/// Groups the sources into at most `batches` batches, each compiled as one
/// generated file that includes its members. The standard headers are then
/// parsed once per batch instead of once per file, which is most of the
/// engine's compile time. Files go to the batch with the fewest bytes so far,
/// largest first, so that the batches finish at about the same time.
fn unity_units(sources: &[PathBuf], batches: usize, out_dir: &Path) -> Vec<Unit> {
    let count = batches.clamp(1, sources.len());
    let mut by_size: Vec<(u64, &PathBuf)> = sources
        .iter()
        .map(|s| (fs::metadata(s).map_or(0, |m| m.len()), s))
        .collect();
    by_size.sort_by(|a, b| b.0.cmp(&a.0).then_with(|| a.1.cmp(b.1)));
    let mut groups: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); count];
    for (size, source) in by_size {
        let lightest = groups
            .iter_mut()
            .min_by_key(|(total, _)| *total)
            .expect("at least one batch");
        lightest.0 += size;
        lightest.1.push(source.clone());
    }
    groups
        .into_iter()
        .enumerate()
        .map(|(k, (_, mut members))| {
            members.sort();
            let source = out_dir
                .join("engine")
                .join(format!("unity_{k}_of_{count}.cpp"));
            let mut text = String::from("// Generated by build.rs: one batch of engine sources.\n");
            for member in &members {
                text.push_str(&format!("#include \"{}\"\n", member.display()));
            }
            // Rewriting an unchanged file would make its object look stale.
            if fs::read_to_string(&source).map_or(true, |old| old != text) {
                fs::write(&source, text)
                    .unwrap_or_else(|e| fail(&format!("cannot write {}: {e}", source.display())));
            }
            Unit {
                object: source.with_extension("o"),
                members,
                source,
            }
        })
        .collect()
}

/// True when a previous run left an object that is newer than its sources
/// and every header and was built with the same command.
fn is_fresh(unit: &Unit, command_stamp: &str, newest_header: Option<SystemTime>) -> bool {
    let Some(object_time) = modified(&unit.object) else {
        return false;
    };
    let inputs = std::iter::once(&unit.source).chain(&unit.members);
    let sources_older = inputs
        .map(|p| modified(p))
        .all(|t| t.is_some_and(|t| t <= object_time));
    if !sources_older || newest_header.is_some_and(|h| h > object_time) {
        return false;
    }
    fs::read_to_string(stamp_path(&unit.object)).is_ok_and(|stamp| stamp == command_stamp)
}

fn stamp_path(object: &Path) -> PathBuf {
    object.with_extension("o.cmd")
}

struct Compiler<'a> {
    program: &'a str,
    flags: &'a [String],
    stamp: String,
}

impl Compiler<'_> {
    /// Compiles every unit, `jobs` at a time. Returns the failure reports.
    fn run_all(&self, units: &[&Unit], jobs: usize) -> Vec<(usize, String)> {
        let next = AtomicUsize::new(0);
        let failures = Mutex::new(Vec::new());
        thread::scope(|scope| {
            for _ in 0..jobs.min(units.len()) {
                scope.spawn(|| loop {
                    let i = next.fetch_add(1, Ordering::Relaxed);
                    let Some(unit) = units.get(i) else { break };
                    if let Err(report) = self.run(unit) {
                        failures.lock().unwrap().push((i, report));
                    }
                });
            }
        });
        let mut failures = failures.into_inner().unwrap();
        failures.sort();
        failures
    }

    fn run(&self, unit: &Unit) -> Result<(), String> {
        let stamp = stamp_path(&unit.object);
        let _ = fs::remove_file(&stamp);
        let output = Command::new(self.program)
            .args(self.flags)
            .arg("-c")
            .arg(&unit.source)
            .arg("-o")
            .arg(&unit.object)
            .output()
            .map_err(|e| {
                format!(
                    "could not run the C++ compiler `{}` ({e}); set CXX to a C++20 compiler",
                    self.program
                )
            })?;
        if !output.status.success() {
            return Err(format!(
                "`{}` failed on {} ({}):\n{}",
                self.program,
                unit.source.display(),
                output.status,
                String::from_utf8_lossy(&output.stderr)
            ));
        }
        forward_warnings(&output);
        let _ = fs::write(&stamp, &self.stamp);
        Ok(())
    }
}

fn compile_all(
    compiler: &str,
    flags: &[String],
    tree: &SourceTree,
    src_dir: &Path,
    out_dir: &Path,
) -> Vec<PathBuf> {
    fs::create_dir_all(out_dir.join("engine")).expect("cannot create the object directory");
    let jobs = env_var("NUM_JOBS")
        .and_then(|n| n.parse::<usize>().ok())
        .filter(|&n| n > 0)
        .unwrap_or_else(|| thread::available_parallelism().map_or(1, |n| n.get()));
    let unity = env_var("TARNVEC_UNITY").as_deref() != Some("0");
    let compiler = Compiler {
        program: compiler,
        flags,
        stamp: format!("{compiler} {}", flags.join(" ")),
    };
    let newest_header = tree.newest_header();

    let mut units: Vec<Unit> = if unity {
        unity_units(&tree.sources, jobs, out_dir)
    } else {
        tree.sources
            .iter()
            .map(|s| single_unit(s, src_dir, out_dir))
            .collect()
    };
    let todo: Vec<&Unit> = units
        .iter()
        .filter(|u| !is_fresh(u, &compiler.stamp, newest_header))
        .collect();
    let mut failures = compiler.run_all(&todo, jobs);

    // A batch can fail where its files compile alone (two files defining the
    // same file-local name). Retry those files one by one; only their own
    // errors fail the build.
    if unity && !failures.is_empty() {
        let failed: Vec<usize> = failures
            .iter()
            .filter_map(|(i, _)| units.iter().position(|u| std::ptr::eq(u, todo[*i])))
            .collect();
        let mut singles = Vec::new();
        for &k in failed.iter().rev() {
            let batch = units.remove(k);
            singles.extend(
                batch
                    .members
                    .iter()
                    .map(|m| single_unit(m, src_dir, out_dir)),
            );
        }
        let refs: Vec<&Unit> = singles.iter().collect();
        failures = compiler.run_all(&refs, jobs);
        if failures.is_empty() {
            println!(
                "cargo:warning=the engine's batched build failed but its files compile one by one; \
                 look for file-local names defined in two source files"
            );
        }
        units.extend(singles);
    }

    if !failures.is_empty() {
        let mut stderr = std::io::stderr().lock();
        for (_, report) in &failures {
            let _ = writeln!(stderr, "{report}");
        }
        fail(&format!(
            "the C++ expansion engine failed to compile ({} of {} runs); see the compiler output above",
            failures.len(),
            units.len()
        ));
    }
    units.into_iter().map(|u| u.object).collect()
}

/// Compiler warnings go to the build script's stderr, which cargo shows when
/// asked (`-vv`) without failing the build.
fn forward_warnings(output: &Output) {
    if !output.stderr.is_empty() {
        let _ = std::io::stderr().write_all(&output.stderr);
    }
}

fn archive(objects: &[PathBuf], out_dir: &Path) {
    let ar = env_var("AR").unwrap_or_else(|| "ar".into());
    let library = out_dir.join(format!("lib{LIBRARY}.a"));
    // Start from an empty archive so objects of deleted sources do not linger.
    let _ = fs::remove_file(&library);
    let output = Command::new(&ar)
        .arg("crs")
        .arg(&library)
        .args(objects)
        .output()
        .unwrap_or_else(|e| {
            fail(&format!(
                "could not run the archiver `{ar}` ({e}); set AR to an archiver"
            ))
        });
    if !output.status.success() {
        fail(&format!(
            "`{ar}` failed to build {}:\n{}",
            library.display(),
            String::from_utf8_lossy(&output.stderr)
        ));
    }
}

/// Ends the build with `message`, without the backtrace of a panic: the
/// useful part is the compiler output printed before it.
fn fail(message: &str) -> ! {
    eprintln!("error: {message}");
    std::process::exit(1);
}
