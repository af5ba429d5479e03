// A help service for tests: it notes the topics the program opens and how often it closes them.
#pragma once

#include <vector>

#include "foundation/help_topics.h"

class THelp : public IHelpTopics {
public:
  void ShowTopic(const AnsiString& path) override { Topics.push_back(path); }
  void CloseAll() override { ++Closed; }
  std::vector<AnsiString> Topics;
  int Closed = 0;
};
