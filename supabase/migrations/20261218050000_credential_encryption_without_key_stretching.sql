-- The accounts archive's passwords are encrypted under a random 256-bit key, not a pass phrase, so
-- OpenPGP's iterated key stretching (tens of thousands of hash rounds per value) only slows every
-- read: each row the view decrypts paid about 0.2 ms for it. New ciphertexts derive the session key
-- with a salted hash alone (s2k-mode 1); stored ones keep decrypting as they are and take the new
-- form when their entry is next saved.
CREATE OR REPLACE FUNCTION private.encrypt_credential(p_clear text) RETURNS text
LANGUAGE sql STABLE
SET search_path = public, extensions, pg_temp
AS $$
  SELECT 'enc:v1:' || encode(pgp_sym_encrypt(p_clear, private.credential_key(), 'cipher-algo=aes256, s2k-mode=1'),
                             'base64')
$$;
