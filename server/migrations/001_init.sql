-- Users of each app, bound to a platform account (its token's SHA-256), with their keys.
CREATE TABLE users (
  app TEXT NOT NULL,
  id TEXT NOT NULL,
  union_id TEXT NOT NULL,
  display_name TEXT NOT NULL,
  account_hash TEXT NOT NULL,
  keys JSONB NOT NULL DEFAULT '{}'::jsonb,
  created BIGINT NOT NULL,
  PRIMARY KEY (app, id),
  UNIQUE (app, union_id)
);

-- Sessions by the SHA-256 of their token.
CREATE TABLE sessions (
  token_hash TEXT PRIMARY KEY,
  app TEXT NOT NULL,
  user_id TEXT NOT NULL,
  expires BIGINT NOT NULL
);
CREATE INDEX sessions_expires ON sessions (expires);

-- Objects of named classes, owned by the user that made them, with an integer version.
CREATE TABLE objects (
  app TEXT NOT NULL,
  class TEXT NOT NULL,
  id TEXT NOT NULL,
  owner TEXT NOT NULL,
  version BIGINT NOT NULL,
  keys JSONB NOT NULL,
  updated BIGINT NOT NULL,
  PRIMARY KEY (app, class, id)
);

-- Answers of idempotent requests (score posts) by client request id.
CREATE TABLE requests (
  app TEXT NOT NULL,
  user_id TEXT NOT NULL,
  request_id TEXT NOT NULL,
  answer TEXT,
  created BIGINT NOT NULL,
  PRIMARY KEY (app, user_id, request_id)
);
CREATE INDEX requests_created ON requests (created);
