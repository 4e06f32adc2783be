-- name: Q_R44_SPEC
-- kind: rows
-- params: org, form, one
-- Programme rows of section 7.4 (add.).
-- The third value is 1: the organisation alone.
SELECT p.KOD AS SPEC_R44, p.NAME AS SPEC_NAME_R44,
       p.GR4 AS Sum_GR4_R44, p.GR5 AS Sum_GR5_R44, p.GR6 AS Sum_GR6_R44, p.GR7 AS Sum_GR7_R44, p.GR8 AS Sum_GR8_R44, p.GR9 AS Sum_GR9_R44
FROM T_POV_KVAL p
WHERE p.ID = ?1 AND p.ID_FORM = ?2 AND ?3 = 1 AND p.ID_SECTION = 44 AND p.DIC_VAL = 1
ORDER BY p.rowid
