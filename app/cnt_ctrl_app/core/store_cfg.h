// Settings records of the store: loading, defaults, accessors and write-back.
#pragma once
