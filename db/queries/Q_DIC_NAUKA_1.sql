-- kind: rows
-- params: none
-- Branches of science; one row per ID_DIC even while a duplicate entry waits for its repair.
SELECT ID_DIC, KOD, NAME, TYPE, KOD_NAME
FROM T_DIC_NAUKA
WHERE rowid IN (SELECT min(rowid) FROM T_DIC_NAUKA WHERE OTRASL = 1 GROUP BY ID_DIC)
ORDER BY KOD, ID_DIC
