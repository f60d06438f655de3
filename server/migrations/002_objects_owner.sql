-- A player's objects are counted on every create (the per-player quota).
CREATE INDEX IF NOT EXISTS objects_owner ON objects(app, owner);
