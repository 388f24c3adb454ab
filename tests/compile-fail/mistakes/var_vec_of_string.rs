//@ rendered
// A vector of variable-length values names their stored form: `str`, not
// `String`.
use tarnvec::VarTarnVec;

pub struct Names<'a> {
    pub all: VarTarnVec<'a, String>,
}

impl Names<'_> {
    pub fn new() -> Self {
        Names {
            all: VarTarnVec::new(),
        }
    }
}
