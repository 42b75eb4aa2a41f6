-- The account procedures take a bcrypt hash only of the cost the client makes (10): a hash of a
-- higher cost would make every sign-in of the account take minutes or hours, one of a lower cost
-- would make the password cheap to guess. Re-runnable.

CREATE OR REPLACE FUNCTION private.check_password_hash(p_hash text) RETURNS void
LANGUAGE plpgsql
SET search_path = public, pg_temp
AS $$
BEGIN
  IF p_hash IS NULL OR p_hash !~ '^\$2[aby]\$[0-9]{2}\$[./A-Za-z0-9]{53}$' THEN
    PERFORM private.invalid('Hash password tidak valid');
  END IF;
  IF substr(p_hash, 5, 2) <> '10' THEN
    PERFORM private.invalid(format('Biaya hash password harus 10, bukan %s', substr(p_hash, 5, 2)));
  END IF;
END
$$;

REVOKE ALL ON FUNCTION private.check_password_hash(text) FROM PUBLIC, anon;
