// Closing an open outline: a group whose members run end to end but leave gaps gets a straight
// across each gap, so that it bounds an area again.
#pragma once

class CGroup;

// What the closing did: the gaps it bridged and the lines it added for them. Closed() when the
// outline closes now and something was done for it.
struct TCloseResult {
  int JoinedEnds = 0;
  int AddedLines = 0;
  bool Closed() const { return JoinedEnds + AddedLines > 0; }
};

// Joins the free end points of the group's members (ends that meet no other member's end within
// 0.0001), nearest pairs first, each by a straight of the view with the group's machine-tool
// type, put into the group. When the group does not close after that (an odd number of free
// ends, members crossing), the added straights go again and nothing is counted. A group that
// closes already is left as it is (nothing counted).
TCloseResult CloseOpenOutline(CGroup* group);
