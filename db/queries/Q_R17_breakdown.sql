-- name: Q_R17_SPEC
-- kind: rows
-- params: org, form, one
-- Breakdown rows of section 2.5.3.
-- The third value is 1: the organisation alone.
SELECT c.KOD AS SPEC_R17, c.NAME AS SPEC_NAME_R17, d.DIC_VAL,
       sum(d.GR4) AS Sum_GR4_R17,
       sum(d.GR5) AS Sum_GR5_R17,
       sum(d.GR6) AS Sum_GR6_R17,
       sum(d.GR7) AS Sum_GR7_R17,
       sum(d.GR8) AS Sum_GR8_R17,
       sum(d.GR9) AS Sum_GR9_R17,
       sum(d.GR10) AS Sum_GR10_R17,
       sum(d.GR11) AS Sum_GR11_R17,
       sum(d.GR12) AS Sum_GR12_R17,
       sum(d.GR13) AS Sum_GR13_R17,
       sum(d.GR14) AS Sum_GR14_R17
FROM T_DATA d JOIN (SELECT * FROM T_DIC_NAUKA WHERE rowid IN (SELECT min(rowid) FROM T_DIC_NAUKA GROUP BY ID_DIC)) c ON c.ID_DIC = d.DIC_VAL
WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND ?3 = 1 AND d.ID_SECTION = 17 AND d.DIC_VAL <> 0
GROUP BY d.ID_VO, d.ID_ROW, d.DIC_VAL
ORDER BY c.KOD, d.DIC_VAL
