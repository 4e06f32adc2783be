-- name: Q_R4_SPEC
-- kind: rows
-- params: org, form, one
-- Founders of section 1.4.
SELECT u.REC, u.Name AS SPEC_NAME_R4, u.POST AS Sum_GR2_R4, u.KOD_TEL AS Sum_GR3_R4,
       u.TEL AS Sum_GR4_R4, u.EMAIL AS Sum_GR5_R4
FROM T_LIST_UCH u
WHERE u.ID = ?1 AND ?2 = ?2 AND ?3 = 1
ORDER BY u.REC
