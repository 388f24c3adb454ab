//! `#[rewrite("from", "to")]` replaces every `from` in the printed item by
//! `to` and parses the result again: an attribute macro that changes an
//! item after the macros listed before it have read it. `answers!` means
//! something else each time it is expanded.

use proc_macro::{TokenStream, TokenTree};

/// The string literals of the attribute's arguments, unquoted.
fn strings(args: TokenStream) -> Vec<String> {
    args.into_iter()
        .filter_map(|tree| match tree {
            TokenTree::Literal(literal) => {
                let text = literal.to_string();
                Some(text.trim_matches('"').to_owned())
            }
            _ => None,
        })
        .collect()
}

#[proc_macro_attribute]
pub fn rewrite(args: TokenStream, item: TokenStream) -> TokenStream {
    let [from, to] = <[String; 2]>::try_from(strings(args)).expect("#[rewrite(\"from\", \"to\")]");
    let text = item.to_string();
    assert!(text.contains(&from), "#[rewrite]: `{from}` is not in `{text}`");
    text.replace(&from, &to).parse().expect("the rewritten item parses")
}

/// `answers!(a, b, ...)`: the `n`-th expansion in a build gives the `n`-th
/// literal (the last one from then on), so that copies of one call mean
/// different things.
#[proc_macro]
pub fn answers(args: TokenStream) -> TokenStream {
    use std::sync::atomic::{AtomicUsize, Ordering};
    static CALLS: AtomicUsize = AtomicUsize::new(0);
    let answers: Vec<TokenTree> = args
        .into_iter()
        .filter(|tree| matches!(tree, TokenTree::Literal(_)))
        .collect();
    let call = CALLS.fetch_add(1, Ordering::Relaxed);
    answers[call.min(answers.len() - 1)].clone().into()
}
