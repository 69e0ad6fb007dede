// The step written straight from the rule, one point and one addition at a
// time, for checking the fast step against.
#pragma once

void ReferenceStep();

// Puts every process-wide variable of the medium back as at process start,
// then the parameters at their defaults.
void ResetMedium();
