-- name: Q_R2_SPEC
-- kind: rows
-- params: org, form, one
-- Branches and representations of section 1.2; pr lists the kinds of programme implemented.
-- The third value is 1: the organisation alone.
SELECT f.REC, f.Name, f.TYPE, f.OKATO, f.OKSM,
       trim((CASE WHEN f.KOD_EDU_PROG_1 = 1 THEN ' 1' ELSE '' END) || (CASE WHEN f.KOD_EDU_PROG_2 = 1 THEN ' 2' ELSE '' END)
         || (CASE WHEN f.KOD_EDU_PROG_3 = 1 THEN ' 3' ELSE '' END) || (CASE WHEN f.KOD_EDU_PROG_4 = 1 THEN ' 4' ELSE '' END)
         || (CASE WHEN f.KOD_EDU_PROG_5 = 1 THEN ' 5' ELSE '' END) || (CASE WHEN f.KOD_EDU_PROG_6 = 1 THEN ' 6' ELSE '' END)
         || (CASE WHEN f.KOD_EDU_PROG_7 = 1 THEN ' 7' ELSE '' END) || (CASE WHEN f.KOD_EDU_PROG_8 = 1 THEN ' 8' ELSE '' END)
         || (CASE WHEN f.KOD_EDU_PROG_9 = 1 THEN ' 9' ELSE '' END) || (CASE WHEN f.KOD_EDU_PROG_10 = 1 THEN ' 10' ELSE '' END)
         || (CASE WHEN f.KOD_EDU_PROG_11 = 1 THEN ' 11' ELSE '' END) || (CASE WHEN f.KOD_EDU_PROG_12 = 1 THEN ' 12' ELSE '' END)) AS pr
FROM T_LIST_FIL f
WHERE f.ID = ?1 AND ?2 = ?2 AND ?3 = 1
ORDER BY f.TYPE, f.REC
