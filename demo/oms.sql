-- The OMS database of the demo site. The start checks only log on to it, so it
-- holds no table; the version mark makes sqlite3 write the file.
PRAGMA user_version = 1;
