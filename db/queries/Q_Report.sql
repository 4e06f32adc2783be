-- kind: rows
-- params: org, form
-- Fixed and total rows of the form printout; the first row of a section and row is the earliest form of study.
SELECT ID_SECTION AS RAZDEL_ID, ID_ROW AS STRK, ID_VO AS VO,
       GR3, GR4, GR5, GR6, GR7, GR8, GR9, GR10, GR11, GR12, GR13, GR14, GR15, GR16, GR17, GR18, GR19, GR20, GR21, GR22, GR23, GR24, GR25, GR26, GR27, GR28, GR29, GR30, GR31, GR32, GR33, GR34
FROM T_DATA
WHERE ID = ?1 AND ID_FORM = ?2 AND DIC_VAL = 0 AND ID_SECTION <= 40
ORDER BY ID_SECTION, ID_ROW, ID_VO
