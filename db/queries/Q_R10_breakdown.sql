-- name: Q_R10_SPEC
-- kind: rows
-- params: org, form, one
-- Breakdown rows of section 2.4.3.
-- The third value is 1: the organisation alone. VO_NAME, ROW_NUM and ROW_NAME head the groups of the printout.
SELECT c.KOD AS SPEC_R10, c.NAME AS SPEC_NAME_R10, d.ID_ROW AS STRK_R10, d.ID_VO AS VO, d.DIC_VAL,
       CASE d.ID_VO WHEN 1 THEN 'очное обучение' WHEN 3 THEN 'очно-заочное (вечернее) обучение' WHEN 5 THEN 'заочное обучение' END AS VO_NAME,
       '0' || d.ID_ROW AS ROW_NUM,
       (SELECT r.NAME_ROW FROM T_FORM_ROW r WHERE r.ID_FORM = d.ID_FORM AND r.ID_SECTION = d.ID_SECTION AND r.ID_ROW_NUM = d.ID_ROW AND r.SECTION_TYPE = 1) AS ROW_NAME,
       sum(d.GR4) AS Sum_GR4_R10,
       sum(d.GR5) AS Sum_GR5_R10,
       sum(d.GR6) AS Sum_GR6_R10,
       sum(d.GR7) AS Sum_GR7_R10
FROM T_DATA d JOIN T_DIC_SPEC c ON c.ID_DIC = d.DIC_VAL
WHERE d.ID = ?1 AND d.ID_FORM = ?2 AND ?3 = 1 AND d.ID_SECTION = 10 AND d.DIC_VAL <> 0
GROUP BY d.ID_VO, d.ID_ROW, d.DIC_VAL
ORDER BY d.ID_VO, d.ID_ROW, c.KOD, d.DIC_VAL
