// The machines of lines that are not fabricated (comment and export lines) as kinds of the
// shop. Start-up registers them with the kind registry, and the comment lines' parameters with
// the streamed classes, before any shop or design is made.
#pragma once

// Registers the comment (14) and export (15) kinds and the class CCommentParams.
void RegisterPseudoMachineKinds();
