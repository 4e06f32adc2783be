-- name: Q_R37_SPEC
-- kind: rows
-- params: org, form, one
-- Breakdown rows of section 5.5.
-- The third value is 1: the organisation alone.
SELECT c.KOD AS SPEC_R37, c.NAME AS SPEC_NAME_R37, d.DIC_VAL,
       sum(d.GR4) AS Sum_GR4_R37
FROM T_DATA d JOIN T_DIC_UGS c ON c.ID_DIC = d.DIC_VAL
WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND ?3 = 1 AND d.ID_SECTION = 37 AND d.DIC_VAL <> 0
GROUP BY d.ID_VO, d.ID_ROW, d.DIC_VAL
ORDER BY c.KOD, d.DIC_VAL
