//! Builds every case under `tests/compile-fail/<group>/<case>.rs` with rustc
//! against the freshly built `tarnvec_derive` and `tarnvec`, and compares the
//! error diagnostics with `<case>.expected` (format: tests/compile-fail/README.md).
//!
//! A case with a line `//@ rendered` also keeps the compiler's rendered
//! output, warnings included, in `<case>.stderr`, with machine paths
//! replaced (support/rendered.rs), and must match it too.
//!
//! `TARNVEC_BLESS=1` rewrites the `.expected` (and `.stderr`) files from what rustc reports;
//! `TARNVEC_CASES=<text>` runs only the cases whose `group/case` contains it.
//!
//! It is its own test harness, so that it can print one line per case.

#[path = "support/json.rs"]
mod json;
#[path = "support/rendered.rs"]
mod rendered;

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::{exit, Command, ExitStatus, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;
use std::time::{Duration, Instant, SystemTime};

use json::Json;

/// A compiler run that takes longer than this is reported as hung.
const CASE_TIMEOUT: Duration = Duration::from_secs(300);

struct Case {
    /// `group/case`, for messages and filtering.
    name: String,
    source: PathBuf,
    expected: PathBuf,
    /// `<case>.stderr`, for a case that keeps its rendered output.
    snapshot: Option<PathBuf>,
    /// `//@ without-serde`: the case is about a runtime built without its
    /// `serde` feature and is skipped against one built with it.
    without_serde: bool,
}

/// What one compiler run produced.
enum Outcome {
    /// The error lines, and the whole rendered output.
    Diagnostics(Vec<String>, String),
    /// The compiler crashed, hung or reported errors in a way we cannot read.
    Broken(String),
}

struct Toolchain {
    rustc: String,
    deps: PathBuf,
    derive_lib: PathBuf,
    runtime_lib: PathBuf,
    out_dir: PathBuf,
    /// The repository's top directory, as it appears in rendered paths.
    repo_root: String,
}

fn main() {
    let root = Path::new(env!("CARGO_MANIFEST_DIR")).join("../../compile-fail");
    let root = root
        .canonicalize()
        .unwrap_or_else(|e| panic!("cannot open {}: {e}", root.display()));
    let filter = env::var("TARNVEC_CASES").unwrap_or_default();
    let cases: Vec<Case> = collect_cases(&root)
        .into_iter()
        .filter(|c| c.name.contains(&filter))
        .collect();
    assert!(
        !cases.is_empty(),
        "no compile-fail cases under {} match {filter:?}",
        root.display()
    );

    let toolchain = Toolchain::locate();
    let (cases, skipped): (Vec<Case>, Vec<Case>) =
        if RUNTIME_HAS_SERDE {
            cases.into_iter().partition(|c| !c.without_serde)
        } else {
            (cases, Vec::new())
        };
    println!("\nrunning {} compile-fail cases", cases.len());
    for case in &skipped {
        println!("case {} ... skipped: the runtime has its serde feature", case.name);
    }
    let outcomes = run_all(&toolchain, &cases);

    let bless = env::var("TARNVEC_BLESS").is_ok_and(|v| v == "1");
    // A case may fail several checks (its messages and its rendered
    // output): the counts are of cases, the report lists every check.
    let mut failures = Vec::new();
    let mut failed_cases = 0;
    for (case, outcome) in cases.iter().zip(outcomes) {
        let failed_before = failures.len();
        check_case(case, outcome, bless, &mut failures);
        let result = if bless {
            "blessed"
        } else if failures.len() > failed_before {
            failed_cases += 1;
            "FAILED"
        } else {
            "ok"
        };
        println!("case {} ... {result}", case.name);
    }
    let passed = cases.len() - failed_cases;
    if !failures.is_empty() {
        eprintln!(
            "\n{failed_cases} of {} compile-fail cases failed:\n\n{}\n",
            cases.len(),
            failures.join("\n\n")
        );
        println!("\nresult: FAILED. {passed} passed; {failed_cases} failed");
        exit(1);
    }
    println!("\nresult: ok. {passed} passed; 0 failed");
}

/// Compares one case's diagnostics with its `.expected` file (or rewrites
/// the file when blessing), adding a message to `failures` if they differ.
fn check_case(case: &Case, outcome: Outcome, bless: bool, failures: &mut Vec<String>) {
    let (actual, rendered) = match outcome {
        Outcome::Broken(why) => {
            failures.push(format!("{}: the compiler run failed: {why}", case.name));
            return;
        }
        Outcome::Diagnostics(lines, rendered) => (lines, rendered),
    };
    if let Some(snapshot) = &case.snapshot {
        check_snapshot(case, snapshot, &rendered, bless, failures);
    }
    if bless {
        let mut text = actual.join("\n");
        if !text.is_empty() {
            text.push('\n');
        }
        fs::write(&case.expected, text)
            .unwrap_or_else(|e| panic!("cannot write {}: {e}", case.expected.display()));
        return;
    }
    let expected: Vec<String> = match fs::read_to_string(&case.expected) {
        Ok(text) => text
            .lines()
            .map(|l| l.trim_end_matches('\r').to_owned())
            .filter(|l| !l.is_empty())
            .collect(),
        Err(e) => {
            failures.push(format!(
                "{}: cannot read {} ({e}); run with TARNVEC_BLESS=1 to create it",
                case.name,
                case.expected.display()
            ));
            return;
        }
    };
    if expected != actual {
        failures.push(format!(
            "{}: diagnostics differ (- expected, + actual)\n{}",
            case.name,
            diff(&expected, &actual)
        ));
    }
}

/// Compares the rendered output with `<case>.stderr`, or rewrites it.
fn check_snapshot(
    case: &Case,
    snapshot: &Path,
    rendered: &str,
    bless: bool,
    failures: &mut Vec<String>,
) {
    if bless {
        fs::write(snapshot, rendered)
            .unwrap_or_else(|e| panic!("cannot write {}: {e}", snapshot.display()));
        return;
    }
    match fs::read_to_string(snapshot) {
        Ok(text) => {
            let expected: Vec<String> = text.lines().map(str::to_owned).collect();
            let actual: Vec<String> = rendered.lines().map(str::to_owned).collect();
            if expected != actual {
                failures.push(format!(
                    "{}: rendered output differs from {} (- expected, + actual)\n{}",
                    case.name,
                    snapshot.display(),
                    diff(&expected, &actual)
                ));
            }
        }
        Err(e) => failures.push(format!(
            "{}: cannot read {} ({e}); run with TARNVEC_BLESS=1 to create it",
            case.name,
            snapshot.display()
        )),
    }
}

fn collect_cases(root: &Path) -> Vec<Case> {
    let mut cases = Vec::new();
    for group in sorted_entries(root).into_iter().filter(|p| p.is_dir()) {
        let group_name = file_name(&group);
        for source in sorted_entries(&group) {
            if source.extension().and_then(|e| e.to_str()) != Some("rs") {
                continue;
            }
            let name = format!("{group_name}/{}", file_name(&source));
            let text = fs::read_to_string(&source).unwrap_or_default();
            let has_line = |directive: &str| text.lines().any(|line| line.trim() == directive);
            cases.push(Case {
                name,
                expected: source.with_extension("expected"),
                snapshot: has_line("//@ rendered").then(|| source.with_extension("stderr")),
                without_serde: has_line("//@ without-serde"),
                source,
            });
        }
    }
    cases
}

fn sorted_entries(dir: &Path) -> Vec<PathBuf> {
    let entries =
        fs::read_dir(dir).unwrap_or_else(|e| panic!("cannot read {}: {e}", dir.display()));
    let mut paths: Vec<PathBuf> = entries
        .map(|e| e.expect("readable directory entry").path())
        .collect();
    paths.sort();
    paths
}

fn file_name(path: &Path) -> String {
    path.file_name()
        .map(|n| n.to_string_lossy().into_owned())
        .unwrap_or_default()
}

impl Toolchain {
    /// The proc-macro and runtime library that cargo built for this test sit
    /// in the `deps` directory next to the test executable.
    fn locate() -> Toolchain {
        let exe = env::current_exe().expect("path of the test executable");
        let deps = exe
            .parent()
            .expect("the test executable has a directory")
            .to_path_buf();
        let derive_lib = freshest(
            &deps,
            "libtarnvec_derive-",
            &format!(".{}", env::consts::DLL_EXTENSION),
        );
        let out_dir = Path::new(env!("CARGO_TARGET_TMPDIR")).join("compile-fail");
        fs::create_dir_all(&out_dir)
            .unwrap_or_else(|e| panic!("cannot create {}: {e}", out_dir.display()));
        let rustc = env::var("RUSTC").unwrap_or_else(|_| "rustc".to_owned());
        let runtime_lib = matching_runtime(&rustc, &deps, &out_dir);
        let repo_root = Path::new(env!("CARGO_MANIFEST_DIR"))
            .join("../../..")
            .canonicalize()
            .expect("the repository's top directory")
            .to_string_lossy()
            .into_owned();
        Toolchain {
            rustc,
            deps,
            derive_lib,
            runtime_lib,
            out_dir,
            repo_root,
        }
    }
}

/// Whether the runtime that this harness links has its `serde` feature. The
/// cases must be built against a library of the same features, and those
/// with `//@ without-serde` only against one without it.
const RUNTIME_HAS_SERDE: bool = tarnvec::__tarnvec_internal_reexport::if_serde!({ false } true);

/// The freshest runtime library in `deps` whose `serde` feature is as this
/// harness's. Earlier builds with other features stay in `deps` beside it,
/// and may be fresher; each candidate is asked through its `if_serde!`,
/// which expands to the probe's error where the feature is on.
fn matching_runtime(rustc: &str, deps: &Path, out_dir: &Path) -> PathBuf {
    let probe = out_dir.join("serde-probe.rs");
    fs::write(
        &probe,
        "tarnvec::__tarnvec_internal_reexport::if_serde! { {} ::core::compile_error!(\"serde\"); }\n",
    )
    .unwrap_or_else(|e| panic!("cannot write {}: {e}", probe.display()));
    let mut candidates = matching_entries(deps, "libtarnvec-", ".rlib");
    candidates.sort_by_key(|p| std::cmp::Reverse(modified(p)));
    for candidate in &candidates {
        let mut runtime_arg = std::ffi::OsString::from("tarnvec=");
        runtime_arg.push(candidate);
        let mut deps_arg = std::ffi::OsString::from("dependency=");
        deps_arg.push(deps);
        let output = Command::new(rustc)
            .args(["--edition", "2021", "--crate-type", "lib", "--emit=metadata"])
            .args(["--crate-name", "serde_probe"])
            .arg("-L")
            .arg(deps_arg)
            .arg("--extern")
            .arg(runtime_arg)
            .arg("-o")
            .arg(out_dir.join("serde-probe.rmeta"))
            .arg(&probe)
            .stdin(Stdio::null())
            .output()
            .unwrap_or_else(|e| panic!("cannot run `{rustc}`: {e}"));
        let stderr = String::from_utf8_lossy(&output.stderr);
        let has_serde = !output.status.success();
        // Any other failure would choose a library for a wrong reason.
        assert!(
            !has_serde || stderr.starts_with("error: serde\n"),
            "the serde probe of {} failed:\n{stderr}",
            candidate.display()
        );
        if has_serde == RUNTIME_HAS_SERDE {
            return candidate.clone();
        }
    }
    panic!(
        "no libtarnvec-*.rlib in {} with serde {}; build with cargo test",
        deps.display(),
        if RUNTIME_HAS_SERDE { "on" } else { "off" }
    )
}

fn matching_entries(dir: &Path, prefix: &str, suffix: &str) -> Vec<PathBuf> {
    sorted_entries(dir)
        .into_iter()
        .filter(|p| {
            let name = file_name(p);
            name.starts_with(prefix) && name.ends_with(suffix)
        })
        .collect()
}

fn modified(path: &Path) -> SystemTime {
    fs::metadata(path)
        .and_then(|m| m.modified())
        .unwrap_or(SystemTime::UNIX_EPOCH)
}

fn freshest(dir: &Path, prefix: &str, suffix: &str) -> PathBuf {
    matching_entries(dir, prefix, suffix)
        .into_iter()
        .max_by_key(|p| modified(p))
        .unwrap_or_else(|| {
            panic!(
                "no {prefix}*{suffix} in {}; build with cargo test",
                dir.display()
            )
        })
}

fn run_all(toolchain: &Toolchain, cases: &[Case]) -> Vec<Outcome> {
    let jobs = thread::available_parallelism()
        .map_or(1, |n| n.get())
        .min(cases.len());
    let next = AtomicUsize::new(0);
    let results: Mutex<Vec<Option<Outcome>>> = Mutex::new((0..cases.len()).map(|_| None).collect());
    thread::scope(|scope| {
        for _ in 0..jobs {
            scope.spawn(|| loop {
                let i = next.fetch_add(1, Ordering::Relaxed);
                let Some(case) = cases.get(i) else { break };
                let outcome = run_case(toolchain, case, i);
                results.lock().unwrap()[i] = Some(outcome);
            });
        }
    });
    results
        .into_inner()
        .unwrap()
        .into_iter()
        .map(|o| o.expect("every case ran"))
        .collect()
}

fn run_case(toolchain: &Toolchain, case: &Case, index: usize) -> Outcome {
    // Case files may use `-` in their names; crate names may not.
    let stem = case
        .source
        .file_stem()
        .map(|s| s.to_string_lossy().into_owned())
        .unwrap_or_default();
    let crate_name: String = stem
        .chars()
        .map(|c| if c.is_ascii_alphanumeric() { c } else { '_' })
        .collect();
    let crate_name = format!("case_{crate_name}");
    // Errors found only when code is generated (constants evaluated for a
    // generic function's use) need a full build; `//@ build-fail` asks for it.
    let codegen = fs::read_to_string(&case.source)
        .is_ok_and(|text| text.lines().any(|line| line.trim() == "//@ build-fail"));
    let (emit, extension) = if codegen {
        ("--emit=link", "rlib")
    } else {
        ("--emit=metadata", "rmeta")
    };
    let output = toolchain
        .out_dir
        .join(format!("{index}-{crate_name}.{extension}"));
    let stderr_path = toolchain
        .out_dir
        .join(format!("{index}-{crate_name}.stderr"));
    let stderr_file = match fs::File::create(&stderr_path) {
        Ok(file) => file,
        Err(e) => return Outcome::Broken(format!("cannot create {}: {e}", stderr_path.display())),
    };
    let mut derive_arg = std::ffi::OsString::from("tarnvec_derive=");
    derive_arg.push(&toolchain.derive_lib);
    let mut runtime_arg = std::ffi::OsString::from("tarnvec=");
    runtime_arg.push(&toolchain.runtime_lib);
    let mut deps_arg = std::ffi::OsString::from("dependency=");
    deps_arg.push(&toolchain.deps);

    let child = Command::new(&toolchain.rustc)
        .args([
            "--edition",
            "2021",
            "--crate-type",
            "lib",
            "--error-format=json",
            // Rendered snapshots must not depend on the terminal.
            "--diagnostic-width=100",
            emit,
        ])
        .args(["--crate-name", &crate_name])
        .arg("-L")
        .arg(deps_arg)
        .arg("--extern")
        .arg(derive_arg)
        .arg("--extern")
        .arg(runtime_arg)
        .arg("-o")
        .arg(&output)
        .arg(&case.source)
        .stdin(Stdio::null())
        .stdout(Stdio::null())
        .stderr(stderr_file)
        .spawn();
    let mut child = match child {
        Ok(child) => child,
        Err(e) => return Outcome::Broken(format!("cannot run `{}`: {e}", toolchain.rustc)),
    };
    let status = match wait_with_timeout(&mut child) {
        Some(status) => status,
        None => return Outcome::Broken(format!("no result after {} s", CASE_TIMEOUT.as_secs())),
    };
    let stderr = fs::read_to_string(&stderr_path).unwrap_or_default();
    let _ = fs::remove_file(&stderr_path);
    let _ = fs::remove_file(&output);
    read_diagnostics(&stderr, status, &case.source, &toolchain.repo_root)
}

fn wait_with_timeout(child: &mut std::process::Child) -> Option<ExitStatus> {
    let start = Instant::now();
    loop {
        match child.try_wait() {
            Ok(Some(status)) => return Some(status),
            Ok(None) if start.elapsed() < CASE_TIMEOUT => thread::sleep(Duration::from_millis(5)),
            _ => {
                let _ = child.kill();
                let _ = child.wait();
                return None;
            }
        }
    }
}

/// Turns rustc's JSON output into `LINE:COLUMN: MESSAGE` lines. Anything
/// but a clean exit (0) or a normal error exit (1) with readable diagnostics
/// is a broken run: a crash, a compiler panic or a killed process.
fn read_diagnostics(stderr: &str, status: ExitStatus, source: &Path, repo_root: &str) -> Outcome {
    let mut lines = Vec::new();
    let mut rendered = String::new();
    let mut stray = Vec::new();
    for line in stderr.lines() {
        let diagnostic = match json::parse(line) {
            Some(value)
                if value.get("$message_type").and_then(Json::as_str) == Some("diagnostic") =>
            {
                value
            }
            Some(_) => continue,
            None => {
                if !line.trim().is_empty() {
                    stray.push(line);
                }
                continue;
            }
        };
        if let Some(text) = diagnostic.get("rendered").and_then(Json::as_str) {
            rendered.push_str(text);
        }
        if diagnostic.get("level").and_then(Json::as_str) != Some("error") {
            continue;
        }
        let message = diagnostic
            .get("message")
            .and_then(Json::as_str)
            .unwrap_or_default();
        if message.starts_with("aborting due to") {
            continue;
        }
        let (line_no, column) = primary_position(&diagnostic, source);
        lines.push(format!(
            "{line_no}:{column}: {}",
            message.replace('\n', "\\n")
        ));
    }
    let code = status.code();
    let clean_exit = code == Some(0) && lines.is_empty();
    let error_exit = code == Some(1) && !lines.is_empty();
    if !(clean_exit || error_exit) || stray.iter().any(|l| l.contains("panicked")) {
        let mut why = format!("rustc exited with {status}");
        if !stray.is_empty() {
            why.push_str(":\n");
            why.push_str(&stray.join("\n"));
        }
        return Outcome::Broken(why);
    }
    let source_path = source.to_string_lossy();
    let places = rendered::Places {
        case_path: &source_path,
        case_name: &file_name(source),
        repo_root,
    };
    Outcome::Diagnostics(lines, rendered::normalize(&rendered, &places))
}

/// Line and column of the primary span, followed out of macro expansions
/// until it lands in the case file; `0:0` when it never does.
fn primary_position(diagnostic: &Json, source: &Path) -> (u64, u64) {
    let spans = diagnostic
        .get("spans")
        .and_then(Json::as_array)
        .unwrap_or(&[]);
    let Some(mut span) = spans
        .iter()
        .find(|s| s.get("is_primary").and_then(Json::as_bool) == Some(true))
    else {
        return (0, 0);
    };
    let source_name = source.to_string_lossy();
    loop {
        if span.get("file_name").and_then(Json::as_str) == Some(source_name.as_ref()) {
            let line = span.get("line_start").and_then(Json::as_u64).unwrap_or(0);
            let column = span.get("column_start").and_then(Json::as_u64).unwrap_or(0);
            return (line, column);
        }
        match span.get("expansion").and_then(|e| e.get("span")) {
            Some(outer) => span = outer,
            None => return (0, 0),
        }
    }
}

/// Expected and actual lines side by side, position by position.
fn diff(expected: &[String], actual: &[String]) -> String {
    let mut out = String::new();
    for i in 0..expected.len().max(actual.len()) {
        match (expected.get(i), actual.get(i)) {
            (Some(e), Some(a)) if e == a => out.push_str(&format!("    {e}\n")),
            (e, a) => {
                if let Some(e) = e {
                    out.push_str(&format!("  - {e}\n"));
                }
                if let Some(a) = a {
                    out.push_str(&format!("  + {a}\n"));
                }
            }
        }
    }
    if expected.is_empty() && actual.is_empty() {
        out.push_str("    (none)\n");
    }
    out
}
