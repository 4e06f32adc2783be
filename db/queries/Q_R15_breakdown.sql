-- name: Q_R15_SPEC
-- kind: rows
-- params: org, form, one
-- Breakdown rows of section 2.5.1; R15_KS: 1 list of 2009, 2 list of 2013.
-- The third value is 1: the organisation alone.
SELECT c.KOD AS SPEC_R15, c.NAME AS SPEC_NAME_R15, d.DIC_VAL,
       CASE WHEN c.TYPE LIKE '%1061%' THEN 2 ELSE 1 END AS R15_KS,
       sum(d.GR5) AS Sum_GR5_R15,
       sum(d.GR6) AS Sum_GR6_R15,
       sum(d.GR7) AS Sum_GR7_R15,
       sum(d.GR8) AS Sum_GR8_R15,
       sum(d.GR9) AS Sum_GR9_R15,
       sum(d.GR10) AS Sum_GR10_R15,
       sum(d.GR11) AS Sum_GR11_R15,
       sum(d.GR12) AS Sum_GR12_R15,
       sum(d.GR13) AS Sum_GR13_R15,
       sum(d.GR14) AS Sum_GR14_R15,
       sum(d.GR15) AS Sum_GR15_R15,
       sum(d.GR16) AS Sum_GR16_R15,
       sum(d.GR17) AS Sum_GR17_R15,
       sum(d.GR18) AS Sum_GR18_R15,
       sum(d.GR19) AS Sum_GR19_R15,
       sum(d.GR20) AS Sum_GR20_R15,
       sum(d.GR21) AS Sum_GR21_R15,
       sum(d.GR22) AS Sum_GR22_R15,
       sum(d.GR23) AS Sum_GR23_R15
FROM T_DATA d JOIN (SELECT * FROM T_DIC_NAUKA WHERE rowid IN (SELECT min(rowid) FROM T_DIC_NAUKA GROUP BY ID_DIC)) c ON c.ID_DIC = d.DIC_VAL
WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND ?3 = 1 AND d.ID_SECTION = 15 AND d.DIC_VAL <> 0
GROUP BY d.ID_VO, d.ID_ROW, d.DIC_VAL
ORDER BY c.KOD, d.DIC_VAL
