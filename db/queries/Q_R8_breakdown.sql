-- name: Q_R8_SPEC
-- kind: rows
-- params: org, form, one
-- Breakdown rows of section 2.4.1.
-- The third value is 1: the organisation alone. VO_NAME, ROW_NUM and ROW_NAME head the groups of the printout.
SELECT c.KOD AS SPEC_R8, c.NAME AS SPEC_NAME_R8, d.ID_ROW AS STRK_R8, d.ID_VO AS VO, d.DIC_VAL,
       CASE d.ID_VO WHEN 1 THEN 'очное обучение' WHEN 3 THEN 'очно-заочное (вечернее) обучение' WHEN 5 THEN 'заочное обучение' END AS VO_NAME,
       '0' || d.ID_ROW AS ROW_NUM,
       (SELECT r.NAME_ROW FROM T_FORM_ROW r WHERE r.ID_FORM = d.ID_FORM AND r.ID_SECTION = d.ID_SECTION AND r.ID_ROW_NUM = d.ID_ROW AND r.SECTION_TYPE = 1) AS ROW_NAME,
       sum(d.GR4) AS Sum_GR4_R8,
       sum(d.GR5) AS Sum_GR5_R8,
       sum(d.GR6) AS Sum_GR6_R8,
       sum(d.GR7) AS Sum_GR7_R8,
       sum(d.GR8) AS Sum_GR8_R8,
       sum(d.GR9) AS Sum_GR9_R8,
       sum(d.GR10) AS Sum_GR10_R8,
       sum(d.GR11) AS Sum_GR11_R8,
       sum(d.GR12) AS Sum_GR12_R8,
       sum(d.GR13) AS Sum_GR13_R8,
       sum(d.GR14) AS Sum_GR14_R8,
       sum(d.GR15) AS Sum_GR15_R8,
       sum(d.GR16) AS Sum_GR16_R8,
       sum(d.GR17) AS Sum_GR17_R8,
       sum(d.GR18) AS Sum_GR18_R8,
       sum(d.GR19) AS Sum_GR19_R8,
       sum(d.GR20) AS Sum_GR20_R8,
       sum(d.GR21) AS Sum_GR21_R8,
       sum(d.GR22) AS Sum_GR22_R8,
       sum(d.GR23) AS Sum_GR23_R8,
       sum(d.GR24) AS Sum_GR24_R8,
       sum(d.GR25) AS Sum_GR25_R8,
       sum(d.GR26) AS Sum_GR26_R8,
       sum(d.GR27) AS Sum_GR27_R8,
       sum(d.GR28) AS Sum_GR28_R8,
       sum(d.GR29) AS Sum_GR29_R8,
       sum(d.GR30) AS Sum_GR30_R8,
       sum(d.GR31) AS Sum_GR31_R8,
       sum(d.GR32) AS Sum_GR32_R8,
       sum(d.GR33) AS Sum_GR33_R8,
       sum(d.GR34) AS Sum_GR34_R8
FROM T_DATA d JOIN T_DIC_SPEC c ON c.ID_DIC = d.DIC_VAL
WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND ?3 = 1 AND d.ID_SECTION = 8 AND d.DIC_VAL <> 0
GROUP BY d.ID_VO, d.ID_ROW, d.DIC_VAL
ORDER BY d.ID_VO, d.ID_ROW, c.KOD, d.DIC_VAL
