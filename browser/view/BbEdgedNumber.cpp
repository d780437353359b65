#include "browser/view/BbEdgedNumber.h"

BbEdgedNumber::BbEdgedNumber() = default;

BbEdgedNumber::~BbEdgedNumber() = default;
