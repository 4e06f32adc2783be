-- kind: rows
-- params: org, form, one
-- Breakdown rows of section 2.4.3.
-- The third value is 1: the organisation alone.
SELECT c.KOD AS SPEC_R10, c.NAME AS SPEC_NAME_R10, d.ID_ROW AS STRK_R10, d.ID_VO AS VO, d.DIC_VAL,
       sum(d.GR4) AS Sum_GR4_R10,
       sum(d.GR5) AS Sum_GR5_R10,
       sum(d.GR6) AS Sum_GR6_R10,
       sum(d.GR7) AS Sum_GR7_R10
FROM T_DATA d JOIN T_DIC_SPEC c ON c.ID_DIC = d.DIC_VAL
WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND ?3 = 1 AND d.ID_SECTION = 10 AND d.DIC_VAL <> 0
GROUP BY d.ID_VO, d.ID_ROW, d.DIC_VAL
ORDER BY d.ID_VO, d.ID_ROW, c.KOD, d.DIC_VAL
